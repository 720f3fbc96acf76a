#include "lowlevel/PreviousPowerScheme.h"

#include "lowlevel/PowerScheme.h"
#include "platform/win32/PowerPolicyStore.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {
bool isRunning(qint64 processId)
{
    if (processId <= 0)
        return false;
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}
}

PreviousPowerScheme::PreviousPowerScheme()
    : m_path(win32::powerStatePath() + ".previous")
{
}

bool PreviousPowerScheme::record(const PowerScheme& scheme)
{
    QSaveFile file(QString::fromStdString(m_path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QByteArray::number(static_cast<qint64>(::getpid())) + '\n');
    file.write(QString::fromStdWString(scheme.name()).toUtf8() + '\n');
    return file.commit();
}

std::wstring PreviousPowerScheme::leftByAnEndedInstance() const
{
    QFile file(QString::fromStdString(m_path));
    if (!file.open(QIODevice::ReadOnly))
        return std::wstring();
    bool number = false;
    const qint64 owner = file.readLine(32).trimmed().toLongLong(&number);
    const QString name = QString::fromUtf8(file.readLine(4096)).trimmed();
    if (!number || isRunning(owner))
        return std::wstring();
    return name.toStdWString();
}

void PreviousPowerScheme::remove()
{
    QFile::remove(QString::fromStdString(m_path));
}
