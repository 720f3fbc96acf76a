/*
 * Routes log output into a wide string buffer for one scope and hands it back as narrow lines.
 * Construction lowers the root logger's threshold to DEBUG, and lines() may be called repeatedly,
 * since it reads a copy of the buffer.
 */
#ifndef VANTREL_TESTS_TRANSITION_CAPTUREDLOG_H
#define VANTREL_TESTS_TRANSITION_CAPTUREDLOG_H

#include "app/LogStream.h"
#include "app/Logger.h"
#include "app/OStreamAppender.h"

#include <sstream>
#include <string>
#include <vector>

// Collects the DEBUG lines of the root logger while it lives.
class CapturedDebugLog
{
public:
    CapturedDebugLog()
    {
        OStreamAppender appender(m_out, L"transition-test", false);
        appender.setThreshold(LogLevel::DEBUG);
        appender.setHeader(false);
        Logger::addGlobalAppender(appender);
        rootLogger.setThreshold(LogLevel::DEBUG);
    }
    ~CapturedDebugLog()
    {
        // Ends at NONE whatever the threshold was before; the earlier value is not restored.
        rootLogger.setThreshold(LogLevel::NONE);
        Logger::removeGlobalAppenders();
    }
    CapturedDebugLog(const CapturedDebugLog&) = delete;
    CapturedDebugLog& operator=(const CapturedDebugLog&) = delete;

    std::vector<std::string> lines() const
    {
        std::vector<std::string> result;
        std::wistringstream in(m_out.str());
        std::wstring line;
        // Each wide character is cut to a char, so only ASCII text survives unchanged.
        while (std::getline(in, line))
            result.push_back(std::string(line.begin(), line.end()));
        return result;
    }

private:
    std::wostringstream m_out;
};

#endif
