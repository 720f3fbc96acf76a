#ifndef VANTREL_APP_LOGGER_H
#define VANTREL_APP_LOGGER_H

#include "app/Appender.h"

#include <map>
#include <string>

// Passes log statements at or above its threshold to its own appenders and, when additive,
// to every appender of the process-wide registry. log is safe from any thread: one lock, taken
// by every logger and the registry, hands each statement to the appenders whole. The level
// streams of app/LogStream.h are shared objects that hold the statement being written, so
// only the GUI thread writes to them; the transition engine's worker threads and the log
// merge's thread never log (they report through their messages and exceptions).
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
