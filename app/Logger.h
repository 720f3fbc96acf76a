#ifndef VANTREL_APP_LOGGER_H
#define VANTREL_APP_LOGGER_H

#include "app/Appender.h"

#include <map>
#include <string>

// Passes log statements at or above its threshold to its own appenders and, when additive,
// to every appender of the process-wide registry. Takes no lock: only the GUI thread logs.
class Logger
{
public:
    Logger();
    virtual ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void log(const std::wstring& message, int level);
    void setThreshold(int threshold);

    // Registers a clone of the appender under its name, replacing (and deleting) any earlier
    // one of that name; the caller keeps its own object.
    static void addGlobalAppender(const Appender& appender);

    // Deletes every registered appender. Only tests call this, to leave no appender behind
    // that points at a stream they destroy.
    static void removeGlobalAppenders();

private:
    std::map<std::wstring, Appender*> m_appenders;
    std::wstring m_name;
    int m_threshold;
    bool m_additive;
};

// The process-wide root logger; its six level streams are declared in app/LogStream.h.
extern Logger rootLogger;

#endif
