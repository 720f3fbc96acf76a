#ifndef VANTREL_TESTS_SUPPORT_NODELOCKLOGPROBE_H
#define VANTREL_TESTS_SUPPORT_NODELOCKLOGPROBE_H

#include "app/Logger.h"
#include "app/OStreamAppender.h"
#include "pstates/NodeRegisterLock.h"

#include <future>
#include <ostream>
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

// The probe as a global log appender at debug level for as long as the capture lives.
class NodeLockLogCapture
{
public:
    explicit NodeLockLogCapture(const std::wstring& name) : m_out(&probe), m_appender(m_out, name, false)
    {
        m_appender.setThreshold(LogLevel::DEBUG);
        m_appender.setHeader(false);
        Logger::addGlobalAppender(m_appender);
        rootLogger.setThreshold(LogLevel::DEBUG);
    }
    ~NodeLockLogCapture()
    {
        rootLogger.setThreshold(LogLevel::NONE);
        Logger::removeGlobalAppenders();
    }

    NodeLockLogProbe probe;

private:
    std::wostream m_out;
    OStreamAppender m_appender;
};

#endif
