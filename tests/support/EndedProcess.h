#ifndef VANTREL_TESTS_SUPPORT_ENDEDPROCESS_H
#define VANTREL_TESTS_SUPPORT_ENDEDPROCESS_H

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// The id of a process that has ended and been reaped, as files that name the process that
// wrote them may hold; 0 when no child could be made.
inline pid_t endedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    return child > 0 && ::waitpid(child, nullptr, 0) == child ? child : 0;
}

#endif
