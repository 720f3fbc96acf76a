#ifndef VANTREL_TRANSITION_STOPPABLETHREAD_H
#define VANTREL_TRANSITION_STOPPABLETHREAD_H

#include <QThread>

#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>

// A worker thread that runs step() in a loop until another thread asks it to stop; the stop
// takes effect at the next step boundary. The loop runs on a standard-library thread that
// wait() joins, and all its state is guarded by standard-library primitives: every hand-over
// between the worker and its controller is then visible to ThreadSanitizer, which cannot see
// inside Qt's own thread and lock code. start, wait and isRunning keep QThread's meaning.
class StoppableThread : public QThread
{
public:
    StoppableThread();
    // Subclasses call stopAndWait() in their own destructor, before their members go.
    ~StoppableThread() override;

    // Starts a run. The running flag is raised here, before the thread exists, so that a
    // stop issued right after the start is never overwritten by the new thread. Does
    // nothing and answers false while a previous run has not ended.
    bool start(QThread::Priority priority = QThread::InheritPriority);

    void stop();
    // Stops and blocks until run() has returned; waits on a condition, never spins.
    void stopAndWait();
    // Waits up to ms milliseconds for the run to end and joins its thread; true when it
    // ended (or never started).
    bool wait(unsigned long ms = ULONG_MAX);
    bool isRunning() const;
    bool isStopRequested() const;

protected:
    void run() override;
    virtual void step() = 0;
    virtual void begin();
    virtual void end();

    bool isRunningFlag() const;
    // Sleeps up to ms milliseconds; a stop cuts the sleep short.
    void sleepUnlessStopped(int ms);
    // Hook for subclasses that have their own waits to cut short on a stop.
    virtual void onStopRequested();

private:
    void join();

    mutable std::mutex m_mutex;
    std::condition_variable m_stopCondition;
    std::condition_variable m_endCondition;
    bool m_running;   // the loop goes on
    bool m_active;    // a run has started and not yet ended
    std::mutex m_joinMutex;
    std::thread m_worker;
};

#endif
