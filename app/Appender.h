#ifndef VANTREL_APP_APPENDER_H
#define VANTREL_APP_APPENDER_H

#include <string>

// Log levels are plain ints: a statement of level L passes a threshold T when L >= T.
// NONE is never written at, so as a threshold it silences a logger or an appender.
namespace LogLevel {
constexpr int TRACE = 0;
constexpr int DEBUG = 1;
constexpr int INFO = 2;
constexpr int WARN = 3;
constexpr int ERROR = 4;
constexpr int FATAL = 5;
constexpr int NONE = 6;

// "TRACE" .. "NONE"; the empty text for any other value.
std::wstring name(int level);
}

// One output target of log statements.
class Appender
{
public:
    explicit Appender(const std::wstring& name);
    Appender(const Appender& other);
    virtual ~Appender();

    virtual Appender& operator=(const Appender& other);
    virtual bool operator==(const Appender& other) const;
    virtual void copyFrom(const Appender& other);
    // A new heap copy of the complete appender; the caller owns it.
    virtual Appender* clone() const = 0;
    // Prepares the target; called once when a clone is registered.
    virtual void open();
    virtual void write(const std::wstring& message, const std::wstring& levelName,
                       const std::wstring& loggerName) = 0;
    virtual void append(const std::wstring& message, int level, const std::wstring& loggerName) = 0;
    virtual void setThreshold(int threshold);

    int threshold() const { return m_threshold; }
    const std::wstring& name() const { return m_name; }

protected:
    int m_threshold;
    std::wstring m_name;
};

#endif
