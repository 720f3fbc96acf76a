#include "transition/StoppableThread.h"

#include <QDeadlineTimer>

StoppableThread::StoppableThread()
    : QThread(nullptr), m_running(false)
{
}

StoppableThread::~StoppableThread()
{
    stopAndWait();
}

void StoppableThread::start(QThread::Priority priority)
{
    QMutexLocker lock(&m_mutex);
    if (isRunning())
        return;
    m_running = true;
    QThread::start(priority);
}

void StoppableThread::stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_running = false;
        m_stopCondition.wakeAll();
    }
    onStopRequested();
}

void StoppableThread::stopAndWait()
{
    stop();
    wait();
}

bool StoppableThread::isStopRequested() const
{
    return !isRunningFlag();
}

bool StoppableThread::isRunningFlag() const
{
    QMutexLocker lock(&m_mutex);
    return m_running;
}

void StoppableThread::run()
{
    begin();
    while (isRunningFlag())
        step();
    end();
}

void StoppableThread::begin()
{
}

void StoppableThread::end()
{
}

void StoppableThread::onStopRequested()
{
}

void StoppableThread::sleepUnlessStopped(int ms)
{
    if (ms <= 0)
        return;
    QDeadlineTimer deadline(ms);
    QMutexLocker lock(&m_mutex);
    while (m_running && !deadline.hasExpired())
        m_stopCondition.wait(&m_mutex, deadline);
}
