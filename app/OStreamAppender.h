#ifndef VANTREL_APP_OSTREAMAPPENDER_H
#define VANTREL_APP_OSTREAMAPPENDER_H

#include "app/Appender.h"

#include <ostream>
#include <string>

// Writes each statement as one line on a wide output stream (not owned).
//
// The standard wide streams (std::wcerr, std::wclog, std::wcout) share their C FILE with the
// narrow ones, and mixing wide and narrow output on one FILE loses text on Linux; for them the
// line is written as UTF-8 bytes straight to the stream's file descriptor instead.
class OStreamAppender : public Appender
{
public:
    OStreamAppender(std::wostream& stream, const std::wstring& name, bool asciiOnly);
    OStreamAppender(const OStreamAppender& other);
    using Appender::operator=;

    Appender* clone() const override;
    void open() override;
    void write(const std::wstring& message, const std::wstring& levelName,
               const std::wstring& loggerName) override;
    void append(const std::wstring& message, int level, const std::wstring& loggerName) override;

    // Narrow forms: every character is widened on its own, then the wide form runs.
    virtual void write(const std::string& message, const std::string& levelName,
                       const std::string& loggerName);
    virtual void append(const std::string& message, int level, const std::string& loggerName);

    // With the header off a statement is written as its bare text.
    void setHeader(bool header);

private:
    std::wstring line(const std::wstring& message, const std::wstring& levelName,
                      const std::wstring& loggerName) const;

    std::wostream& m_stream;
    bool m_asciiOnly;
    bool m_header;
};

#endif
