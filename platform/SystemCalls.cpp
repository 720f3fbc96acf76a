/*
 * Wraps two system calls so that failures come back as plain values.
 */
#include "platform/SystemCalls.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

std::string systemErrorText(int error)
{
    char text[256];
    // The GNU strerror_r returns where the text is, which need not be the buffer.
    return ::strerror_r(error, text, sizeof text);
}

int writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}
