#ifndef LOWLEVEL_TOOLSSTATUS_H
#define LOWLEVEL_TOOLSSTATUS_H

#include <cstdint>

// What one tools-driver client call did: filled by every call that is given one.
struct ToolsStatus
{
    uint32_t ioctl = 0;        // request code; 0 when the call failed before a request was sent
    uint16_t driverStatus = 0; // status field of the reply, 0 for requests without one
    uint32_t win32Error = 0;   // GetLastError() after a failed lookup, open or request
    bool succeeded = false;    // the request reached the driver and DeviceIoControl succeeded
};

#endif
