#include "app/Logger.h"
#include "app/LogStream.h"

#include <mutex>

namespace {

using AppenderRegistry = std::map<std::wstring, Appender*>;

// Lives until the process ends (its appenders are never deleted at exit), so statements made
// while other static objects are destroyed still find it.
AppenderRegistry& globalAppenders()
{
    static AppenderRegistry* registry = new AppenderRegistry;
    return *registry;
}

// Guards every logger's threshold and appenders and the registry, so that statements from
// several threads reach each appender one at a time. A leaf lock: an appender takes none of the
// program's locks. Never destroyed, as the registry.
std::mutex& appenderMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

} // namespace

// Built in this order during static initialisation: the root logger, then its level streams.
Logger rootLogger;
LogStream logTrace(&rootLogger, LogLevel::TRACE);
LogStream logDebug(&rootLogger, LogLevel::DEBUG);
LogStream logInfo(&rootLogger, LogLevel::INFO);
LogStream logWarn(&rootLogger, LogLevel::WARN);
LogStream logError(&rootLogger, LogLevel::ERROR);
LogStream logFatal(&rootLogger, LogLevel::FATAL);

Logger::Logger()
    : m_threshold(LogLevel::NONE), m_additive(true)
{
}

Logger::~Logger()
{
    for (auto& entry : m_appenders)
        delete entry.second;
}

void Logger::log(const std::wstring& message, int level)
{
    std::lock_guard<std::mutex> lock(appenderMutex());
    if (level < m_threshold)
        return;
    for (auto& entry : m_appenders)
        entry.second->append(message, level, m_name);
    if (!m_additive)
        return;
    for (auto& entry : globalAppenders())
        entry.second->append(message, level, m_name);
}

void Logger::setThreshold(int threshold)
{
    std::lock_guard<std::mutex> lock(appenderMutex());
    m_threshold = threshold;
}

void Logger::addGlobalAppender(const Appender& appender)
{
    std::lock_guard<std::mutex> lock(appenderMutex());
    AppenderRegistry& registry = globalAppenders();
    auto existing = registry.find(appender.name());
    if (existing != registry.end()) {
        delete existing->second;
        registry.erase(existing);
    }
    Appender* copy = appender.clone();
    registry[copy->name()] = copy;
    copy->open();
}

void Logger::removeGlobalAppenders()
{
    std::lock_guard<std::mutex> lock(appenderMutex());
    AppenderRegistry& registry = globalAppenders();
    for (auto& entry : registry)
        delete entry.second;
    registry.clear();
}
