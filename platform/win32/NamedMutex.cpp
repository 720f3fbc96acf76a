#include "platform/win32/NamedMutex.h"

#include "platform/PrivateDirectory.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Opens the private directory, creating it when missing; refuses one that is a link, not
// ours, or open to others.
int openPrivateDirectory(DWORD& error)
{
    std::string dir = NamedMutex::lockDirectory();
    // A runtime directory that is not there yet is made too, private as it must be.
    if (!PrivateDirectory(dir).exists()) {
        error = ERROR_PATH_NOT_FOUND;
        return -1;
    }
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = ERROR_ACCESS_DENIED;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()
        || (st.st_mode & 077) != 0) {
        ::close(fd);
        error = ERROR_ACCESS_DENIED;
        return -1;
    }
    return fd;
}

int openLockFile(int dirFd, const std::string& file, DWORD& error)
{
    int fd = openat(dirFd, file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, PRIVATE_FILE);
    if (fd < 0) {
        error = ERROR_ACCESS_DENIED;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1) {
        ::close(fd);
        error = ERROR_ACCESS_DENIED;
        return -1;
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
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    std::string base = runtime && runtime[0] == '/' ? runtime : "/tmp";
    return base + "/vantrel-" + std::to_string(geteuid());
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
    int dirFd = openPrivateDirectory(error);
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
    if (name.size() > MAX_NAME) {
        error = ERROR_INVALID_PARAMETER;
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
    int dirFd = openPrivateDirectory(error);
    if (dirFd < 0)
        return nullptr;
    int fd = openLockFile(dirFd, fileNameFor(name), error);
    ::close(dirFd);
    if (fd < 0)
        return nullptr;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int lockError = errno;
        ::close(fd);
        fd = -1;
        if (lockError != EWOULDBLOCK) {
            error = ERROR_ACCESS_DENIED;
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
