#include "highlevel/ui/mainwindow/ConsolidateThread.h"

#include "transition/SystemTransitioner.h"
#include "transition/TransitionLogsException.h"

#include <QMutexLocker>

ConsolidateThread::ConsolidateThread(SystemTransitioner* systemTransitioner, QObject* parent)
    : QThread(parent),
      m_systemTransitioner(systemTransitioner),
      m_success(false),
      m_progress(0)
{
}

// The merge uses the system transitioner; it must not outlive the object it reads.
ConsolidateThread::~ConsolidateThread()
{
    wait();
}

void ConsolidateThread::start(const std::string& logDirectory, const std::string& logFilename)
{
    // A second request while a merge runs would change the paths under it.
    if (isRunning())
        return;
    m_logDirectory = logDirectory;
    m_logFilename = logFilename;
    QThread::start(QThread::InheritPriority);
}

int ConsolidateThread::currentProgress() const
{
    QMutexLocker lock(&m_mutex);
    return m_progress;
}

void ConsolidateThread::setProgress(int value)
{
    QMutexLocker lock(&m_mutex);
    if (value != m_progress)
        m_progress = value;
}

void ConsolidateThread::run()
{
    m_success = false;
    m_errorText.clear();
    setProgress(0);
    try {
        m_systemTransitioner->consolidateLogs(m_logDirectory, m_logFilename,
                                              [this](int value) { setProgress(value); });
        m_success = true;
    } catch (const TransitionLogsException& error) {
        m_errorText = error.what();
    } catch (const std::exception& error) {
        // Nothing may escape a thread's run; report it like a failed merge.
        m_errorText = error.what();
    }
}
