#ifndef VANTREL_TRANSITION_TRANSITIONLOGS_H
#define VANTREL_TRANSITION_TRANSITIONLOGS_H

#include "transition/TransitionLogsException.h"

#include <functional>
#include <string>

class SystemTransitioner;

// The run directory of a logged run (table dump, header, one CSV log per core) and the
// merge of the per-core logs into the user's log file.
class TransitionLogs
{
public:
    // Receives the merge's progress, 0 to 100.
    typedef std::function<void(int)> ProgressReceiver;

    explicit TransitionLogs(SystemTransitioner* owner);

    // Makes the run directory beside the log file, dumps the tables, writes the header and
    // gives every core thread its log; runDirectory receives the directory's absolute
    // path. Throws TransitionLogsException.
    bool createLogDirectory(const std::string& logFilePath, std::string& runDirectory);
    // Merges the per-core logs of the run directory into the log file and removes the
    // directory. Throws TransitionLogsException.
    void consolidate(const std::string& runDirectory, const std::string& logFile,
                     const ProgressReceiver& progress);

private:
    SystemTransitioner* m_owner;
};

#endif
