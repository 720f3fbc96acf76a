#include "highlevel/ui/mainwindow/ConsolidateThread.h"

#include "highlevel/ui/mainwindow/HandOver.h"

#include "transition/SystemTransitioner.h"
#include "transition/TransitionLogsException.h"

#include <system_error>

ConsolidateThread::ConsolidateThread(SystemTransitioner* systemTransitioner, QObject* parent)
    : QObject(parent),
      m_systemTransitioner(systemTransitioner),
      m_success(false),
      m_progress(0),
      m_running(false),
      m_finished(false)
{
}

ConsolidateThread::~ConsolidateThread()
{
    wait();
}

void ConsolidateThread::start(const std::string& logDirectory, const std::string& logFilename)
{
    // A second request while a merge runs would change the paths under it.
    if (isRunning())
        return;
    // A previous merge has ended; its thread only remains to be joined.
    wait();
    m_logDirectory = logDirectory;
    m_logFilename = logFilename;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = true;
        m_finished = false;
    }
    try {
        m_worker = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // The system refused a thread: no merge exists, so none ends or may be waited for.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }
}

void ConsolidateThread::wait()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_endCondition.wait(lock, [this] { return !m_running; });
    }
    if (m_worker.joinable())
        m_worker.join();
}

bool ConsolidateThread::isRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

bool ConsolidateThread::isFinished() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_finished;
}

bool ConsolidateThread::succeeded() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_success;
}

std::string ConsolidateThread::errorText() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_errorText;
}

int ConsolidateThread::currentProgress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progress;
}

void ConsolidateThread::setProgress(int value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progress = value;
}

void ConsolidateThread::run()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_success = false;
        m_errorText.clear();
        m_progress = 0;
    }
    bool success = false;
    std::string errorText;
    try {
        m_systemTransitioner->consolidateLogs(m_logDirectory, m_logFilename,
                                              [this](int value) { setProgress(value); });
        success = true;
    } catch (const TransitionLogsException& error) {
        errorText = error.what();
    } catch (const std::exception& error) {
        // Nothing may escape a thread's run; report it like a failed merge.
        errorText = error.what();
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_success = success;
        m_errorText = errorText;
    }
    {
        // Emitted on the GUI thread, where this object lives, so that no slot runs here.
        QtQueueScope queue;
        QMetaObject::invokeMethod(this, "finished", Qt::QueuedConnection);
    }
    // Raised only after the posting, so that whoever waits for the end also waits for the
    // event that carries finished() to the GUI thread to have been posted.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        m_finished = true;
    }
    m_endCondition.notify_all();
}
