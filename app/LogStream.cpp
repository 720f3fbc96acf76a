#include "app/LogStream.h"

LogBuf::LogBuf(Logger* logger, int level)
    : std::basic_stringbuf<wchar_t>(std::ios_base::out), m_logger(logger), m_level(level)
{
}

int LogBuf::sync()
{
    std::basic_stringbuf<wchar_t>::sync();
    const std::wstring message = str();
    str(std::wstring());
    m_logger->log(message, m_level);
    return 0;
}

// The base is built without a buffer because the member buffer does not exist yet.
LogStream::LogStream(Logger* logger, int level)
    : std::basic_ostream<wchar_t>(nullptr), m_buf(logger, level)
{
    rdbuf(&m_buf);
}
