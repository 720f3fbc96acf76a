#ifndef LOWLEVEL_PREVIOUSPOWERSCHEME_H
#define LOWLEVEL_PREVIOUSPOWERSCHEME_H

#include <string>

class PowerScheme;

// The scheme that was active before the program switched to the fixed one, kept in a file
// beside the operating system's power state while the program runs. A program that was
// killed cannot put its scheme back; the next start finds the record and does.
class PreviousPowerScheme
{
public:
    // The named mutex that every running instance holds tells a live instance from a
    // process that merely got the recorded id.
    explicit PreviousPowerScheme(const std::string& instanceMutexName);

    // Writes the scheme's name with this process's id; false when it could not be written.
    bool record(const PowerScheme& scheme);
    // Why the last record could not be written.
    const std::string& failure() const { return m_failure; }
    const std::string& path() const { return m_path; }
    // The name recorded by an instance that no longer runs; empty when there is none. An
    // instance runs while its process lives and another process holds the instance mutex.
    std::wstring leftByAnEndedInstance() const;
    void remove();

private:
    bool isRunningInstance(long long processId) const;

    std::string m_path;
    std::string m_instanceMutexName;
    std::string m_failure;
};

#endif
