#include "platform/FileReplacement.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// As the kernel's own limit on links in one path.
const int maxLinkDepth = 40;
// Files left beside by earlier saves of this process that are still open elsewhere.
const int maxBesideAttempts = 100;

std::string directoryOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a name stands for: a link is followed, so that the link stays and the file it
// names is replaced. A link to nothing yet names the file to create.
std::string followLinks(const std::string& path)
{
    std::string target = path;
    char buffer[PATH_MAX];
    for (int depth = 0; depth < maxLinkDepth; ++depth) {
        const ssize_t size = ::readlink(target.c_str(), buffer, sizeof buffer);
        if (size <= 0 || static_cast<std::size_t>(size) >= sizeof buffer)
            break;
        const std::string link(buffer, static_cast<std::size_t>(size));
        target = link[0] == '/' ? link : directoryOf(target) + "/" + link;
    }
    return target;
}

// The user may write it, and its mode does not say that nobody should (which root would
// otherwise override).
bool mayBeWritten(const std::string& path, const struct stat& earlier)
{
    return (earlier.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access(path.c_str(), W_OK) == 0;
}

// The creation mask may have narrowed the permissions. A user who may not give files away
// keeps the new file as its own.
bool keepOwnerAndMode(int fd, const struct stat& earlier)
{
    if (::fchmod(fd, earlier.st_mode & 07777) != 0)
        return false;
    return ::fchown(fd, earlier.st_uid, earlier.st_gid) == 0 || errno == EPERM;
}

// So that the rename itself survives a crash. The file is in place either way: a failure
// here is not one of the save.
void syncDirectory(const std::string& directory)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FileReplacement::FileReplacement(const std::string& path) : m_target(followLinks(path))
{
    struct stat earlier;
    if (::stat(m_target.c_str(), &earlier) != 0) {
        openBeside(nullptr);
        return;
    }
    if (!S_ISREG(earlier.st_mode)) {
        openInPlace(O_NONBLOCK);
        return;
    }
    if (!mayBeWritten(m_target, earlier)) {
        fail(EACCES);
        return;
    }
    // A rename would split a second hard link from the file, and needs a directory the user
    // may write.
    if (earlier.st_nlink > 1 || ::access(directoryOf(m_target).c_str(), W_OK | X_OK) != 0) {
        openInPlace(O_TRUNC);
        return;
    }
    openBeside(&earlier);
}

FileReplacement::~FileReplacement()
{
    discard();
}

void FileReplacement::openBeside(const struct stat* earlier)
{
    const mode_t mode = earlier ? earlier->st_mode & 07777 : 0666;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < maxBesideAttempts; ++attempt) {
        m_written = m_target + ".save-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd = ::open(m_written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        fail(errno);
        return;
    }
    if (earlier && !keepOwnerAndMode(fd, *earlier)) {
        fail(errno);
        ::close(fd);
        ::unlink(m_written.c_str());
        return;
    }
    m_fd = fd;
    m_beside = true;
}

// A pipe is opened without waiting for a reader: with none, the open fails at once.
void FileReplacement::openInPlace(int flags)
{
    m_fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | flags);
    if (m_fd < 0) {
        if (errno == ENXIO)
            m_failure = "it is a pipe that nobody reads";
        else
            fail(errno);
        m_failed = true;
        return;
    }
    if (flags & O_NONBLOCK)
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
}

void FileReplacement::write(const char* data, std::size_t size)
{
    while (m_fd >= 0 && !m_failed && size > 0) {
        const ssize_t written = ::write(m_fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            fail(written < 0 ? errno : ENOSPC);
            return;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

bool FileReplacement::commit()
{
    if (m_fd < 0) {
        if (!m_failed)
            fail(EBADF);
        return false;
    }
    // A device or a pipe cannot be synced (EINVAL); what it took is all there is.
    if (!m_failed && ::fsync(m_fd) != 0 && errno != EINVAL)
        fail(errno);
    if (::close(m_fd) != 0 && !m_failed)
        fail(errno);
    m_fd = -1;
    if (m_beside && !m_failed) {
        if (::rename(m_written.c_str(), m_target.c_str()) == 0) {
            m_beside = false;
            syncDirectory(directoryOf(m_target));
        } else {
            fail(errno);
        }
    }
    discard();
    return !m_failed;
}

void FileReplacement::fail(int error)
{
    if (m_failed)
        return;
    m_failed = true;
    m_failure = std::strerror(error);
}

// Drops an unfinished file written beside the target.
void FileReplacement::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_beside)
        ::unlink(m_written.c_str());
    m_beside = false;
}
