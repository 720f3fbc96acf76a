#include "transition/TransitionLogs.h"

#include "transition/SystemTransitioner.h"

// Logged runs and their consolidation are not part of this build yet; both refuse cleanly
// so that a logged run starts no thread and a consolidation removes nothing.
TransitionLogs::TransitionLogs(SystemTransitioner* owner)
    : m_owner(owner)
{
}

bool TransitionLogs::createLogDirectory(const std::string& logFilePath, std::string&)
{
    throw TransitionLogsException("Could not create temporary directory: " + logFilePath);
}

void TransitionLogs::consolidate(const std::string&, const std::string&, const ProgressReceiver&)
{
    throw TransitionLogsException("Could not open log header. No logs to consolidate.");
}
