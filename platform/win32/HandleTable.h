#ifndef PLATFORM_WIN32_HANDLETABLE_H
#define PLATFORM_WIN32_HANDLETABLE_H

#include "platform/win32/Win32.h"

#include <memory>

namespace win32 {

// Something a HANDLE stands for; destroyed when its last handle is closed.
class HandleObject
{
public:
    virtual ~HandleObject();
};

// The process's handles. Values are never 0, INVALID_HANDLE_VALUE or a pseudo-handle.
class HandleTable
{
public:
    static HANDLE add(std::shared_ptr<HandleObject> object);
    static std::shared_ptr<HandleObject> get(HANDLE handle);
    template <typename T> static std::shared_ptr<T> getAs(HANDLE handle)
    {
        return std::dynamic_pointer_cast<T>(get(handle));
    }
    // Like get, without touching anything shared by other threads while the calling thread
    // keeps using one handle. The object stays valid until the calling thread's next lookup
    // or its end (also when another thread closes the handle meanwhile).
    static HandleObject* lookup(HANDLE handle);
    static bool remove(HANDLE handle);
    static int count();
};

} // namespace win32

#endif
