#ifndef PLATFORM_WIN32_POWERBROADCAST_H
#define PLATFORM_WIN32_POWERBROADCAST_H

// The power broadcasts the system sends to every top-level window, declared by us, and their
// delivery to the application's native event filters as the Windows event dispatcher does it
// (event type "windows_generic_MSG"). On Linux nothing observes the host's own suspend; the
// broadcasts come from deliverPowerBroadcast.

#include "platform/win32/Win32.h"

typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

struct POINT
{
    LONG x;
    LONG y;
};

struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

#define WM_POWERBROADCAST 0x0218u
#define PBT_APMSUSPEND 0x0004u
#define PBT_APMRESUMECRITICAL 0x0006u
#define PBT_APMRESUMESUSPEND 0x0007u
#define PBT_APMRESUMEAUTOMATIC 0x0012u

namespace win32 {
// Hands one WM_POWERBROADCAST with the event to the running application's native event
// filters, on the calling (GUI) thread. False when there is no event dispatcher.
bool deliverPowerBroadcast(WPARAM event);
} // namespace win32

#endif
