#ifndef TRANSITION_TRANSITIONLOGS_H
#define TRANSITION_TRANSITIONLOGS_H

#include <functional>
#include <string>
#include <vector>

class CoreTransitioner;
class QDir;
class SystemTransitioner;

// The run directory of a logged run (table dump, header, one CSV log per core) and the merge
// of the per-core logs into the user's log file.
class TransitionLogs
{
public:
    // Takes progress values from 0 to 100.
    typedef std::function<void(int)> ProgressReceiver;

    explicit TransitionLogs(SystemTransitioner* systemTransitioner);

    // Makes the run directory beside logFilePath, dumps the tables, writes header.txt and gives
    // every core thread its log path. Throws TransitionLogsException.
    bool createLogDirectory(const std::string& logFilePath, std::string& logDirectory);

    // Merges the logs of logDirectory by timestamp into logFile and removes the directory.
    // Throws TransitionLogsException; a failed merge leaves the directory for a later attempt.
    static void consolidate(const std::string& logDirectory, const std::string& logFile,
                            const ProgressReceiver& receiver);

    // How every failure of a log file reads: "<what>: <absolute path> (<reason>)".
    static std::string fileFailure(const std::string& what, const std::string& path, const std::string& reason);
    // The text of the error raised when a log could not be written in full, errno its reason.
    static std::string writeFailure(const std::string& path, int error);

    // The run directory that belongs to a log file.
    static std::string runDirectoryFor(const std::string& logFilePath);

    // Whether a name listed in header.txt is a plain file name inside the run directory.
    static bool isPlainFileName(const std::string& name);

private:
    void writeRunDirectory(const QDir& directory);
    std::string leftOutNote() const;
    static std::string leftOutLine(const std::vector<int>& processors, const std::string& why);
    static int logApicId(const CoreTransitioner& core);

    SystemTransitioner* m_systemTransitioner;
};

#endif
