#ifndef PLATFORM_WIN32_NAMEDMUTEX_H
#define PLATFORM_WIN32_NAMEDMUTEX_H

#include "platform/win32/HandleTable.h"

#include <memory>
#include <string>

namespace win32 {

// A named mutex shared between the processes of one user: a lock file in the directory of the
// program's state, held with flock, so it is released when its process ends, however it ends.
class NamedMutex : public HandleObject
{
public:
    ~NamedMutex() override;

    // Why the last open of this thread gave no mutex: the path it could not use and the reason.
    struct Failure
    {
        std::string path;
        std::string reason;
    };

    // The mutex of that name: `existed` tells whether it already existed (in this process or
    // held by another one). Null with `error` set, and lastFailure() saying why, when the lock
    // cannot be made safely.
    static std::shared_ptr<NamedMutex> open(const std::string& name, bool& existed, DWORD& error);
    static Failure lastFailure();

    // Directory of the lock files: one per user (instanceLockDirectory()), so that the user's
    // processes meet one lock whatever their sessions' variables; only a store of their own
    // named by VANTREL_POWER_STATE gives processes a lock of their own.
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
