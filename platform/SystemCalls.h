#ifndef PLATFORM_SYSTEMCALLS_H
#define PLATFORM_SYSTEMCALLS_H

#include <cstddef>
#include <string>

// What the platform layer's own file handling shares over the system calls.

// The text of an errno value; strerror's buffer is shared by all threads, and a merge writes
// in a thread of its own.
std::string systemErrorText(int error);

// Every byte at the descriptor's position, or why not: the errno of the write that failed,
// ENOSPC for one that took nothing. 0 when all was written.
int writeAll(int fd, const char* data, std::size_t size);

#endif
