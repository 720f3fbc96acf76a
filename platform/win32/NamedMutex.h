#ifndef PLATFORM_WIN32_NAMEDMUTEX_H
#define PLATFORM_WIN32_NAMEDMUTEX_H

#include "platform/win32/HandleTable.h"

#include <memory>
#include <string>

namespace win32 {

// A named mutex shared between the processes of one user: a lock file in a private per-user
// directory, held with flock, so it is released when its process ends, however it ends.
class NamedMutex : public HandleObject
{
public:
    ~NamedMutex() override;

    // The mutex of that name: `existed` tells whether it already existed (in this process or
    // held by another one). Null with `error` set when the lock cannot be made safely.
    static std::shared_ptr<NamedMutex> open(const std::string& name, bool& existed, DWORD& error);

    // Directory of the lock files: $XDG_RUNTIME_DIR/vantrel-<uid> when XDG_RUNTIME_DIR is an
    // absolute path, else /tmp/vantrel-<uid>.
    static std::string lockDirectory();

    // Whether a process other than this one holds the mutex of that name. A probe, for
    // processes that do not hold it themselves: while it runs (a moment), another process
    // that tries to take the mutex finds it held.
    static bool heldByAnotherProcess(const std::string& name);

    bool holdsLock() const { return m_fd >= 0; }

private:
    NamedMutex() = default;
    std::string m_name;
    int m_fd = -1;
};

} // namespace win32

#endif
