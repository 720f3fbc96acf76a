/*
 * Runs begin(), a loop of step() and end() on a std::thread, steered by two flags under m_mutex:
 * m_running keeps the loop going, m_active says that the run has not ended. stop() clears the
 * first; the worker clears the second, which wait() blocks on before it joins. m_joinMutex guards
 * the std::thread object and, where both are held, is taken before m_mutex.
 */
#include "transition/StoppableThread.h"

#include <chrono>
#include <system_error>

StoppableThread::StoppableThread()
    : QThread(nullptr), m_running(false), m_active(false)
{
}

StoppableThread::~StoppableThread()
{
    stopAndWait();
}

bool StoppableThread::start(QThread::Priority)
{
    std::lock_guard<std::mutex> joinLock(m_joinMutex);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_active)
            return false;
        m_running = true;
        m_active = true;
    }
    // A previous run has ended; its thread only remains to be joined.
    if (m_worker.joinable())
        m_worker.join();
    try {
        m_worker = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // The system refused a thread: no run exists, so none may be waited for.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        m_active = false;
        return false;
    }
    return true;
}

void StoppableThread::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }
    m_stopCondition.notify_all();
    onStopRequested();
}

void StoppableThread::stopAndWait()
{
    stop();
    wait();
}

bool StoppableThread::wait(unsigned long ms)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto ended = [this] { return !m_active; };
        if (ms == ULONG_MAX)
            m_endCondition.wait(lock, ended);
        else if (!m_endCondition.wait_for(lock, std::chrono::milliseconds(ms), ended))
            return false;
    }
    join();
    return true;
}

void StoppableThread::join()
{
    std::lock_guard<std::mutex> joinLock(m_joinMutex);
    // Joining the calling thread itself would throw, hence the comparison of thread IDs.
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id())
        m_worker.join();
}

bool StoppableThread::isRunning() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_active;
}

bool StoppableThread::isStopRequested() const
{
    return !isRunningFlag();
}

bool StoppableThread::isRunningFlag() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

// A stop that comes before the first check skips step(), yet begin() and end() still run. m_active
// falls after end(), so whoever returns from a successful wait() finds the clean-up done.
void StoppableThread::run()
{
    begin();
    while (isRunningFlag())
        step();
    end();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_active = false;
    }
    m_endCondition.notify_all();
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
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is tested before sleeping, so a stop made earlier returns at once.
    m_stopCondition.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !m_running; });
}
