#include "platform/win32/NamedMutex.h"

#include "platform/PrivateDirectory.h"
#include "platform/SystemCalls.h"
#include "platform/win32/PowerPolicyStore.h"

#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace win32 {

namespace {

constexpr size_t MAX_NAME = 200;
constexpr mode_t PRIVATE_FILE = 0600;

struct Registry
{
    std::mutex lock;
    std::map<std::string, std::weak_ptr<NamedMutex>> mutexes;
};

Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

// Every byte that is not a plain file-name character becomes %XX, so no name can climb out of
// the directory or collide with another.
std::string fileNameFor(const std::string& name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string file = "mutex-";
    for (unsigned char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-';
        if (plain) {
            file += char(c);
        } else {
            file += '%';
            file += hex[c >> 4];
            file += hex[c & 15];
        }
    }
    return file;
}

thread_local NamedMutex::Failure t_lastFailure;

// A store named relative to the working directory has its lock there too; the message names
// the directory in full.
int fail(const std::string& path, const std::string& reason, DWORD code, DWORD& error)
{
    const QString absolute = path.empty() ? QString() : QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    t_lastFailure = NamedMutex::Failure{absolute.toStdString(), reason};
    error = code;
    return -1;
}

// Opens the lock directory, creating it when missing; refuses one that is a link, not ours,
// or writable by others.
int openPrivateDirectory(const std::string& dir, DWORD& error)
{
    const std::string homeless = instanceLockHomeFailure();
    if (!homeless.empty() || dir.empty())
        return fail(dir, homeless, ERROR_PATH_NOT_FOUND, error);
    // A home that has never seen the program has no state directory yet.
    PrivateDirectory made(dir);
    if (!made.exists())
        return fail(dir, made.failure(), ERROR_PATH_NOT_FOUND, error);
    const int fd = made.open();
    return fd >= 0 ? fd : fail(dir, made.failure(), ERROR_ACCESS_DENIED, error);
}

int openLockFile(int dirFd, const std::string& dir, const std::string& file, DWORD& error)
{
    const std::string path = dir + '/' + file;
    int fd = openat(dirFd, file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, PRIVATE_FILE);
    if (fd < 0)
        return fail(path, PrivateDirectory::openFailure(path, errno), ERROR_ACCESS_DENIED, error);
    struct stat st;
    std::string unsafe;
    if (fstat(fd, &st) != 0)
        unsafe = systemErrorText(errno);
    else if (!S_ISREG(st.st_mode))
        unsafe = "Not a regular file";
    else if (st.st_uid != geteuid())
        unsafe = "Owned by another user";
    else if (st.st_nlink != 1)
        unsafe = "Has another hard link";
    if (!unsafe.empty()) {
        ::close(fd);
        return fail(path, unsafe, ERROR_ACCESS_DENIED, error);
    }
    return fd;
}

} // namespace

NamedMutex::~NamedMutex()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the flock
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.mutexes.find(m_name);
    if (it != r.mutexes.end() && it->second.expired())
        r.mutexes.erase(it);
}

std::string NamedMutex::lockDirectory()
{
    return instanceLockDirectory();
}

NamedMutex::Failure NamedMutex::lastFailure()
{
    return t_lastFailure;
}

bool NamedMutex::heldByAnotherProcess(const std::string& name)
{
    if (name.empty() || name.size() > MAX_NAME)
        return false;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.mutexes.find(name);
    if (it != r.mutexes.end()) {
        std::shared_ptr<NamedMutex> mine = it->second.lock();
        if (mine && mine->holdsLock())
            return false; // the lock is exclusive: nobody else holds it
    }
    DWORD error = ERROR_SUCCESS;
    int dirFd = openPrivateDirectory(lockDirectory(), error);
    if (dirFd < 0)
        return false;
    int fd = openat(dirFd, fileNameFor(name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::close(dirFd);
    if (fd < 0)
        return false; // never made, so never held
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // releases the probe's own lock
    return held;
}

std::shared_ptr<NamedMutex> NamedMutex::open(const std::string& name, bool& existed, DWORD& error)
{
    existed = false;
    error = ERROR_SUCCESS;
    t_lastFailure = Failure();
    if (name.size() > MAX_NAME) {
        fail(lockDirectory() + '/' + fileNameFor(name), systemErrorText(ENAMETOOLONG), ERROR_INVALID_PARAMETER, error);
        return nullptr;
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (!name.empty()) {
        auto it = r.mutexes.find(name);
        if (it != r.mutexes.end()) {
            if (std::shared_ptr<NamedMutex> mine = it->second.lock()) {
                existed = true;
                return mine;
            }
        }
    }
    if (name.empty())
        return std::shared_ptr<NamedMutex>(new NamedMutex); // unnamed: private to this process
    const std::string dir = lockDirectory();
    int dirFd = openPrivateDirectory(dir, error);
    if (dirFd < 0)
        return nullptr;
    int fd = openLockFile(dirFd, dir, fileNameFor(name), error);
    ::close(dirFd);
    if (fd < 0)
        return nullptr;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int lockError = errno;
        ::close(fd);
        fd = -1;
        if (lockError != EWOULDBLOCK) {
            fail(dir + '/' + fileNameFor(name), systemErrorText(lockError), ERROR_ACCESS_DENIED, error);
            return nullptr;
        }
        existed = true; // another process holds it
    }
    // Made only on success: a NamedMutex destroyed here would take the registry lock again.
    std::shared_ptr<NamedMutex> mutex(new NamedMutex);
    mutex->m_name = name;
    mutex->m_fd = fd;
    r.mutexes[name] = mutex;
    return mutex;
}

} // namespace win32
