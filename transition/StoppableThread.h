#ifndef VANTREL_TRANSITION_STOPPABLETHREAD_H
#define VANTREL_TRANSITION_STOPPABLETHREAD_H

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

// A worker thread that runs step() in a loop until another thread asks it to stop.
// The stop takes effect at the next step boundary.
class StoppableThread : public QThread
{
public:
    StoppableThread();
    // Subclasses call stopAndWait() in their own destructor, before their members go.
    ~StoppableThread() override;

    // Starts a run. The running flag is raised here, before the thread exists, so that a
    // stop issued right after the start is never overwritten by the new thread. Does
    // nothing while a previous run has not ended.
    void start(QThread::Priority priority = QThread::InheritPriority);

    void stop();
    // Stops and blocks until run() has returned; waits on a condition, never spins.
    void stopAndWait();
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
    mutable QMutex m_mutex;
    QWaitCondition m_stopCondition;
    bool m_running;
};

#endif
