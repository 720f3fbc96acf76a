#include "platform/PrivateDirectory.h"

#include "platform/SystemCalls.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr mode_t PRIVATE_DIRECTORY = 0700;

// Who besides the user may write through the group, or nothing when nobody may: a user
// whose primary group it is in the password database, or one its member list names. A group
// whose entry cannot be read may have anybody.
std::string othersInGroup(gid_t group, uid_t user)
{
    // The password database is walked with one cursor per process.
    static std::mutex walk;
    std::lock_guard<std::mutex> guard(walk);
    bool other = false;
    ::setpwent();
    for (const struct passwd* entry = ::getpwent(); entry && !other; entry = ::getpwent())
        other = entry->pw_gid == group && entry->pw_uid != user;
    ::endpwent();
    struct group entry;
    struct group* found = nullptr;
    std::vector<char> buffer(4096);
    while (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 24))
        buffer.resize(buffer.size() * 2);
    if (!found)
        return "Writable by group " + std::to_string(group) + ", whose members cannot be read";
    for (char** member = entry.gr_mem; *member && !other; ++member) {
        struct passwd account;
        struct passwd* known = nullptr;
        std::vector<char> accountBuffer(4096);
        ::getpwnam_r(*member, &account, accountBuffer.data(), accountBuffer.size(), &known);
        other = !known || known->pw_uid != user;
    }
    return other ? "Writable by group " + std::string(entry.gr_name) + ", which has other members" : std::string();
}

// State that others could take away or plant (a lock, a record) is not the user's: its
// directory must be ours and
// writable by us alone. Others may read it: a lock file of mode 0600 is still ours alone. A
// directory its group may write is ours alone while nobody else has the group: the user's own
// group, as a umask of 002 leaves it on systems that give every user a group of its own.
std::string unsafeDirectory(const struct stat& st)
{
    if (!S_ISDIR(st.st_mode))
        return "Not a directory";
    if (st.st_uid != geteuid())
        return "Owned by another user";
    if ((st.st_mode & S_IWOTH) != 0)
        return "Writable by all users";
    if ((st.st_mode & S_IWGRP) != 0)
        return othersInGroup(st.st_gid, st.st_uid);
    return std::string();
}

} // namespace

PrivateDirectory::PrivateDirectory(const std::string& path) : m_path(path)
{
    // Each parent in turn, from the top: mkdir makes one level only.
    for (std::string::size_type slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        if (!make(path.substr(0, slash)))
            return;
    make(path);
}

std::string PrivateDirectory::of(const std::string& file)
{
    const std::string::size_type slash = file.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// Whatever exists by that name already is left to the file's own open to judge. A missing
// directory is made only inside one of the user's own, or inside a sticky one (/tmp), where
// nobody else can take the new entry away: a directory made in another user's home (root
// with that user's HOME) would lock the user out of it.
bool PrivateDirectory::make(const std::string& directory)
{
    struct stat st;
    if (directory.empty() || ::stat(directory.c_str(), &st) == 0)
        return true;
    const std::string parent = of(directory);
    if (::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid != ::geteuid()
        && (st.st_mode & S_ISVTX) == 0) {
        m_failure = "Owned by another user";
        return false;
    }
    if (::mkdir(directory.c_str(), PRIVATE_DIRECTORY) == 0 || errno == EEXIST)
        return true;
    m_failure = systemErrorText(errno);
    return false;
}

std::string PrivateDirectory::openFailure(const std::string& path, int code)
{
    struct stat st;
    if ((code == ELOOP || code == ENOTDIR) && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return "Is a symbolic link";
    return systemErrorText(code);
}

int PrivateDirectory::open()
{
    if (!exists())
        return -1;
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        m_failure = openFailure(m_path, errno);
        return -1;
    }
    struct stat st;
    m_failure = ::fstat(fd, &st) != 0 ? systemErrorText(errno) : unsafeDirectory(st);
    if (!m_failure.empty()) {
        ::close(fd);
        return -1;
    }
    return fd;
}
