#include "app/Logger.h"
#include "app/LogStream.h"

namespace {

using AppenderRegistry = std::map<std::wstring, Appender*>;

// Lives until the process ends (its appenders are never deleted at exit), so statements made
// while other static objects are destroyed still find it.
AppenderRegistry& globalAppenders()
{
    static AppenderRegistry* registry = new AppenderRegistry;
    return *registry;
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
    m_threshold = threshold;
}

void Logger::addGlobalAppender(const Appender& appender)
{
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
    AppenderRegistry& registry = globalAppenders();
    for (auto& entry : registry)
        delete entry.second;
    registry.clear();
}
