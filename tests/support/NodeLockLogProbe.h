#ifndef VANTREL_TESTS_SUPPORT_NODELOCKLOGPROBE_H
#define VANTREL_TESTS_SUPPORT_NODELOCKLOGPROBE_H

#include "pstates/NodeRegisterLock.h"

#include <future>
#include <mutex>
#include <sstream>

// A log stream that notes, for every character written, whether node 0's register lock was
// held at that moment (asked from another thread, so the writer's own hold shows).
class NodeLockLogProbe : public std::wstringbuf
{
public:
    int writesUnderLock = 0;
    int writes = 0;

    // Whether another thread holds node 0's register lock now.
    static bool nodeLockHeld()
    {
        return std::async(std::launch::async, [] {
                   std::mutex& lock = NodeRegisterLock::forNode(0);
                   if (!lock.try_lock())
                       return true;
                   lock.unlock();
                   return false;
               }).get();
    }

protected:
    std::streamsize xsputn(const wchar_t* text, std::streamsize count) override
    {
        probe();
        return std::wstringbuf::xsputn(text, count);
    }
    int_type overflow(int_type c) override
    {
        probe();
        return std::wstringbuf::overflow(c);
    }

private:
    void probe()
    {
        ++writes;
        if (nodeLockHeld())
            ++writesUnderLock;
    }
};

#endif
