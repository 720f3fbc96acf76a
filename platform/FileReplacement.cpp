#include "platform/FileReplacement.h"

#include "platform/SystemCalls.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// As the kernel's own limit on links in one path.
const int maxLinkDepth = 40;
// Files left beside by earlier writes of this process that are still open elsewhere.
const int maxBesideAttempts = 100;
// Small writes (a configuration, the start of a log) gather here; a large block, as the
// merge builds its rows, goes out at once.
const std::size_t bufferSize = 1 << 16;

const char* besideInfix(FileReplacement::Beside beside)
{
    return beside == FileReplacement::Beside::Merge ? ".merge-" : ".save-";
}

std::string directoryOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every byte from the offset, or why not.
int readAll(int fd, char* data, std::size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd, data, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? errno : EIO;
        data += got;
        size -= static_cast<std::size_t>(got);
        offset += got;
    }
    return 0;
}

// As the system's own tools take it: `$TMPDIR`, or /tmp where it is not set.
std::string temporaryDirectory()
{
    const char* temporary = std::getenv("TMPDIR");
    return temporary && *temporary ? temporary : "/tmp";
}

// Where the new content of a file written in place waits: an unnamed file, so that nothing
// is left whatever ends the process; on the target's own disk where the user may write its
// directory, otherwise in the temporary directory. -1 where neither can take one.
int openStaging(const std::string& target)
{
    const std::string temporary = temporaryDirectory();
    for (const std::string& directory : {directoryOf(target), temporary}) {
        const int fd = ::open(directory.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
    }
    // A file system without unnamed files: a named one, removed at once.
    std::string name = temporary + "/vantrel-staging-XXXXXX";
    const int fd = ::mkostemp(&name[0], O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.c_str());
    return fd;
}

// Whether the file-size limit (`ulimit -f`) lets the file grow to the size. Checked before
// the file is reserved: a reservation beyond the limit would raise SIGXFSZ.
bool fitsTheSizeLimit(off_t size)
{
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY
           || static_cast<rlim_t>(size) <= limit.rlim_cur;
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

// Whether a name is "<prefix><pid>-<n>", the name of a file written beside; gives the pid.
bool isBesideFileName(const std::string& name, const std::string& prefix, pid_t& pid)
{
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    const char* const end = name.data() + name.size();
    const std::from_chars_result parsed = std::from_chars(name.data() + prefix.size(), end, pid);
    if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != '-' || pid <= 0)
        return false;
    const char* digits = parsed.ptr + 1;
    return digits != end && std::all_of(digits, end, [](char c) { return c >= '0' && c <= '9'; });
}

bool isLeftBesideFileName(const std::string& name, const std::string& target)
{
    for (FileReplacement::Beside beside : {FileReplacement::Beside::Save, FileReplacement::Beside::Merge}) {
        pid_t pid = 0;
        if (isBesideFileName(name, target + besideInfix(beside), pid))
            return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
    }
    return false;
}

// A writer killed while it wrote leaves its file beside the target; its process gone, nobody
// will finish it. The files of processes that live (another write of the file) are theirs.
void removeLeftBesideFiles(const std::string& target)
{
    const std::string directory = directoryOf(target);
    const std::string name = fileNameOf(target);
    DIR* entries = ::opendir(directory.c_str());
    if (!entries)
        return;
    while (const dirent* entry = ::readdir(entries)) {
        if (!isLeftBesideFileName(entry->d_name, name))
            continue;
        const std::string file = directory + "/" + entry->d_name;
        struct stat left;
        if (::lstat(file.c_str(), &left) == 0 && S_ISREG(left.st_mode))
            ::unlink(file.c_str());
    }
    ::closedir(entries);
}

// Why the user may not write the file, or 0: its mode may say that nobody should (which
// root would otherwise override).
int whyNotWritable(const std::string& path, const struct stat& earlier)
{
    if ((earlier.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EACCES;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// Whether a rename over the earlier file keeps what it is: its only name, in a directory the
// user may change.
bool renameKeepsTheFile(const std::string& path, const struct stat& earlier)
{
    if (earlier.st_nlink > 1)
        return false;
    const std::string directory = directoryOf(path);
    if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    // In a sticky directory (/tmp) only the owners may replace another user's file.
    struct stat parent;
    const uid_t user = ::geteuid();
    return ::stat(directory.c_str(), &parent) == 0
           && (!(parent.st_mode & S_ISVTX) || user == 0 || user == earlier.st_uid || user == parent.st_uid);
}

// The creation mask may have narrowed the permissions; the owner goes first, as a change of
// owner clears the set-id bits.
bool keepOwnerAndMode(int fd, const struct stat& earlier)
{
    return ::fchown(fd, earlier.st_uid, earlier.st_gid) == 0 && ::fchmod(fd, earlier.st_mode & 07777) == 0;
}

// So that the rename itself survives a crash. The file is in place either way: a failure
// here is not one of the write.
void syncDirectory(const std::string& directory)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

// A reader of a pipe that goes away raises SIGPIPE, which would end the program before it
// restores anything; held back in the writing thread, the write fails with EPIPE instead.
class FileReplacement::BrokenPipeHeld
{
public:
    BrokenPipeHeld()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_saved);
    }
    ~BrokenPipeHeld()
    {
        if (sigismember(&m_saved, SIGPIPE))
            return;
        // A signal raised by the writes waits for this thread; taken here, it never arrives.
        const timespec none{0, 0};
        while (sigtimedwait(&m_pipe, nullptr, &none) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
    }
    BrokenPipeHeld(const BrokenPipeHeld&) = delete;
    BrokenPipeHeld& operator=(const BrokenPipeHeld&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_saved;
};

FileReplacement::FileReplacement(const std::string& path, Beside beside) : m_target(followLinks(path))
{
    removeLeftBesideFiles(m_target);
    struct stat earlier;
    if (::stat(m_target.c_str(), &earlier) != 0) {
        openBeside(nullptr, beside);
        return;
    }
    if (!S_ISREG(earlier.st_mode)) {
        openInPlace(O_NONBLOCK, earlier);
        return;
    }
    if (const int refused = whyNotWritable(m_target, earlier)) {
        fail(refused);
        return;
    }
    if (!renameKeepsTheFile(m_target, earlier) || (!openBeside(&earlier, beside) && !m_failed))
        openInPlace(0, earlier);
}

FileReplacement::~FileReplacement()
{
    discard();
}

// False, with no failure, when the new file could not take the earlier one's owner or mode.
bool FileReplacement::openBeside(const struct stat* earlier, Beside beside)
{
    const mode_t mode = earlier ? earlier->st_mode & 07777 : 0666;
    const std::string prefix = m_target + besideInfix(beside) + std::to_string(::getpid()) + "-";
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < maxBesideAttempts; ++attempt) {
        m_written = prefix + std::to_string(attempt);
        fd = ::open(m_written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        fail(errno);
        return false;
    }
    if (earlier && !keepOwnerAndMode(fd, *earlier)) {
        ::close(fd);
        ::unlink(m_written.c_str());
        return false;
    }
    m_fd = fd;
    m_beside = true;
    m_regular = true;
    return true;
}

// A pipe is opened without waiting for a reader: with none, the open fails at once.
void FileReplacement::openInPlace(int flags, const struct stat& earlier)
{
    const int fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | flags);
    if (fd < 0) {
        if (errno == ENXIO && S_ISFIFO(earlier.st_mode)) {
            m_nobodyReads = true;
            m_failure = "it is a pipe that nobody reads";
            m_failed = true;
        } else {
            fail(errno);
        }
        return;
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        fail(errno);
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_regular = S_ISREG(opened.st_mode);
    // The earlier content stays until the whole new one is known and has room.
    m_stages = m_regular;
    if (!m_regular)
        m_brokenPipeHeld.reset(new BrokenPipeHeld);
}

void FileReplacement::write(const char* data, std::size_t size)
{
    if (m_fd < 0 || m_failed)
        return;
    if (size > bufferSize - m_used) {
        flush();
        if (size >= bufferSize) {
            writeOut(data, size);
            return;
        }
    }
    if (!m_buffer)
        m_buffer.reset(new char[bufferSize]);
    std::memcpy(m_buffer.get() + m_used, data, size);
    m_used += size;
}

void FileReplacement::flush()
{
    writeOut(m_buffer.get(), m_used);
    m_used = 0;
}

void FileReplacement::writeOut(const char* data, std::size_t size)
{
    if (m_fd < 0 || m_failed || size == 0)
        return;
    if (!m_stages) {
        if (const int error = writeAll(m_fd, data, size))
            fail(error);
        return;
    }
    stage(data, size);
}

// Where no staging file can be made, or one stops taking bytes (its disk full), the content
// waits in memory: the file written in place may well have room on its own disk. Beyond the
// file-size limit it never fits, so it is not kept waiting.
void FileReplacement::stage(const char* data, std::size_t size)
{
    if (!fitsTheSizeLimit(m_stagedSize + static_cast<off_t>(size))) {
        fail(EFBIG);
        return;
    }
    if (m_staging < 0 && !m_stagedInMemory) {
        m_staging = openStaging(m_target);
        m_stagedInMemory = m_staging < 0;
    }
    if (m_staging >= 0 && writeAll(m_staging, data, size) == 0) {
        m_stagedSize += static_cast<off_t>(size);
        return;
    }
    if (m_staging >= 0 && !moveStagedToMemory())
        return;
    if (keepInMemory(data, size))
        m_stagedSize += static_cast<off_t>(size);
}

bool FileReplacement::moveStagedToMemory()
{
    const int staging = m_staging;
    m_staging = -1;
    m_stagedInMemory = true;
    int error = 0;
    try {
        m_memory.resize(static_cast<std::size_t>(m_stagedSize));
        error = readAll(staging, &m_memory[0], m_memory.size(), 0);
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    ::close(staging);
    if (error)
        fail(error);
    return error == 0;
}

bool FileReplacement::keepInMemory(const char* data, std::size_t size)
{
    try {
        m_memory.append(data, size);
    } catch (const std::bad_alloc&) {
        fail(ENOMEM);
        return false;
    }
    return true;
}

// The new content's bytes [from, to) to the same place in the file written in place: those
// staged (in the staging file or in memory), then those still in the buffer.
int FileReplacement::copyIn(off_t from, off_t to)
{
    if (::lseek(m_fd, from, SEEK_SET) < 0)
        return errno;
    const off_t stagedEnd = std::min(to, m_stagedSize);
    if (m_stagedInMemory && from < stagedEnd) {
        if (const int error = writeAll(m_fd, m_memory.data() + from, static_cast<std::size_t>(stagedEnd - from)))
            return error;
        from = stagedEnd;
    }
    std::unique_ptr<char[]> chunk;
    while (from < stagedEnd) {
        if (!chunk)
            chunk.reset(new char[bufferSize]);
        const std::size_t wanted = static_cast<std::size_t>(std::min<off_t>(bufferSize, stagedEnd - from));
        if (const int error = readAll(m_staging, chunk.get(), wanted, from))
            return error;
        if (const int error = writeAll(m_fd, chunk.get(), wanted))
            return error;
        from += static_cast<off_t>(wanted);
    }
    if (from >= to)
        return 0;
    return writeAll(m_fd, m_buffer.get() + (from - m_stagedSize), static_cast<std::size_t>(to - from));
}

// Room for the whole new content, or why there is none; the earlier bytes stay as they were
// either way. The part beyond the earlier end goes in first: where the file system cannot
// reserve (and the library's stand-in would have to read a file opened only for writing),
// that write is the reservation, and a failure is undone by cutting it off again.
int FileReplacement::reserve(off_t size, off_t earlierSize)
{
    if (!fitsTheSizeLimit(size))
        return EFBIG;
    int error = 0;
    while (size > 0 && ::fallocate(m_fd, 0, 0, size) != 0 && (error = errno) == EINTR)
        error = 0;
    if (error == EOPNOTSUPP || error == ENOSYS)
        error = 0;
    if (!error && size > earlierSize)
        error = copyIn(earlierSize, size);
    // An undo that fails leaves the file longer than it was.
    if (error && ::ftruncate(m_fd, earlierSize) != 0)
        m_earlierChanged = true;
    return error;
}

// The earlier content is overwritten only once the new one has room; the new length is set
// last, so that a shorter content ends the file.
void FileReplacement::copyStagedIn()
{
    const off_t size = m_stagedSize + static_cast<off_t>(m_used);
    struct stat earlier;
    if (::fstat(m_fd, &earlier) != 0) {
        fail(errno);
        return;
    }
    if (const int error = reserve(size, earlier.st_size)) {
        fail(error);
        return;
    }
    m_earlierChanged = true;
    int error = copyIn(0, std::min(size, earlier.st_size));
    if (!error && ::ftruncate(m_fd, size) != 0)
        error = errno;
    if (error)
        fail(error);
}

bool FileReplacement::commit()
{
    if (m_fd < 0) {
        if (!m_failed)
            fail(EBADF);
        return false;
    }
    if (m_stages && !m_failed)
        copyStagedIn();
    else
        flush();
    // A device or a pipe holds no file to sync; what it took is all there is.
    if (m_regular && !m_failed && ::fsync(m_fd) != 0)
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
    m_failure = systemErrorText(error);
    if (m_earlierChanged)
        m_failure += "; the earlier file is lost";
}

// Drops an unfinished file written beside the target.
void FileReplacement::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_staging >= 0)
        ::close(m_staging);
    m_staging = -1;
    std::string().swap(m_memory);
    if (m_beside)
        ::unlink(m_written.c_str());
    m_beside = false;
    m_brokenPipeHeld.reset();
}
