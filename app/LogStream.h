#ifndef VANTREL_APP_LOGSTREAM_H
#define VANTREL_APP_LOGSTREAM_H

#include "app/Logger.h"

#include <ostream>
#include <sstream>

// Collects the text of one statement; a flush hands it to the logger and empties it.
class LogBuf : public std::basic_stringbuf<wchar_t>
{
public:
    LogBuf(Logger* logger, int level);

protected:
    int sync() override;

private:
    Logger* m_logger;
    int m_level;
};

// A wide stream bound to a logger and a level: everything written since the previous flush
// becomes one statement when the stream is flushed (`logDebug << "text" << std::flush`).
class LogStream : public std::basic_ostream<wchar_t>
{
public:
    LogStream(Logger* logger, int level);
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;

private:
    LogBuf m_buf;
};

// The root logger's level streams.
extern LogStream logTrace;
extern LogStream logDebug;
extern LogStream logInfo;
extern LogStream logWarn;
extern LogStream logError;
extern LogStream logFatal;

#endif
