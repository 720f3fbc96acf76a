#include "lowlevel/PreviousPowerScheme.h"

#include "lowlevel/PowerScheme.h"
#include "platform/FileReplacement.h"
#include "platform/PrivateDirectory.h"
#include "platform/win32/NamedMutex.h"
#include "platform/win32/PowerPolicyStore.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <unistd.h>

PreviousPowerScheme::PreviousPowerScheme(const std::string& instanceMutexName)
    : m_path(win32::powerStatePath().empty() ? std::string() : win32::powerStatePath() + ".previous"),
      m_instanceMutexName(instanceMutexName)
{
}

// Process ids are reused: a live process with the recorded id is only an instance while
// another process holds the instance mutex. This one holds it once start-up has refused a
// second instance, so then no record counts as live.
bool PreviousPowerScheme::isRunningInstance(long long processId) const
{
    if (processId <= 0 || processId == static_cast<long long>(::getpid()))
        return false;
    const bool lives = ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
    return lives && win32::NamedMutex::heldByAnotherProcess(m_instanceMutexName);
}

bool PreviousPowerScheme::record(const PowerScheme& scheme)
{
    if (m_path.empty()) {
        m_failure = win32::NO_STATE_DIRECTORY;
        return false;
    }
    // The first start on a home that has never seen the program writes the record first.
    const PrivateDirectory directory(PrivateDirectory::of(m_path));
    if (!directory.exists()) {
        m_failure = directory.failure();
        return false;
    }
    // A record cut short by a full disk would name no scheme: the earlier one stays until
    // the new one is whole.
    FileReplacement file(m_path);
    file.write(std::to_string(::getpid()) + '\n');
    file.write(QString::fromStdWString(scheme.name()).toStdString() + '\n');
    const bool written = file.commit();
    m_failure = file.failure();
    return written;
}

std::wstring PreviousPowerScheme::leftByAnEndedInstance() const
{
    QFile file(QString::fromStdString(m_path));
    if (!file.open(QIODevice::ReadOnly))
        return std::wstring();
    bool number = false;
    const qint64 owner = file.readLine(32).trimmed().toLongLong(&number);
    const QString name = QString::fromUtf8(file.readLine(4096)).trimmed();
    if (!number || isRunningInstance(owner))
        return std::wstring();
    return name.toStdWString();
}

void PreviousPowerScheme::remove()
{
    QFile::remove(QString::fromStdString(m_path));
}
