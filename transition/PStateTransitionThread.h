#ifndef VANTREL_TRANSITION_PSTATETRANSITIONTHREAD_H
#define VANTREL_TRANSITION_PSTATETRANSITIONTHREAD_H

#include "transition/Messenger.h"
#include "transition/StoppableThread.h"
#include "transition/TransitionMessage.h"

#include <QElapsedTimer>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>

class CorePState;
class CoreTransitioner;
class PStateTransitionOrderer;
class PStateTransitionSynchronizer;

// The worker of one CoreTransitioner: each step takes the next target from the orderer,
// paces itself by its delay or the run's synchronizer, moves the core, logs a CSV row
// when the run is logged, counts loops and reports to the core's column by messages.
class PStateTransitionThread : public StoppableThread
{
public:
    explicit PStateTransitionThread(CoreTransitioner* owner);
    ~PStateTransitionThread() override;

    // Plain stores, made while the thread is not running (setPaused: any time).
    void setMessenger(Messenger<TransitionMessage>* messenger);
    void setSynchronizer(PStateTransitionSynchronizer* synchronizer);
    void setOrderer(PStateTransitionOrderer* orderer);
    void setLoopCounting(bool on);
    void setSyncDelay(int ms);
    void setDelay(int ms);
    void setLogging(bool on);
    void setLogPath(const std::string& path);
    void setPaused(bool paused);

    bool isPaused() const;
    bool isLogging() const { return m_logging; }
    const std::string& logPath() const { return m_logPath; }
    int syncDelay() const { return m_syncDelay; }
    int delay() const { return m_delay; }
    bool isLoopCounting() const { return m_loopCounting; }
    int loopCount() const;
    // True when the log of the thread's last logged run could not be opened or written in
    // full (a full disk); read once the thread has ended.
    bool logWriteFailed() const { return m_logWriteFailed.load(); }
    // The errno of that failure.
    int logWriteError() const { return m_logWriteError.load(); }

    // Number of core threads that exist in the process; the start barrier of a logged run
    // waits for this many arrivals.
    static int liveCount();

    // The text of a core P-state in a log row: the hardware index, or FID/VID in hex for
    // P-states without one.
    static std::string pstateText(const CorePState& pstate);

protected:
    void begin() override;
    void step() override;
    void end() override;
    void onStopRequested() override;

private:
    void waitAtStartBarrier();
    bool waitWhilePaused();
    void writeRowStart(const CorePState& target);
    void writeRowEnd(const CorePState& target, bool ok);
    void noteLogError();
    std::string currentText();
    void countLoop(const CorePState& target);
    // Ends this thread and, in a synchronized run, the run: the other threads would
    // otherwise wait for this one for ever.
    void abandonRun();

    CoreTransitioner* m_owner;
    Messenger<TransitionMessage>* m_messenger;
    PStateTransitionSynchronizer* m_synchronizer;
    PStateTransitionOrderer* m_orderer;
    CorePState* m_loopMarker;
    std::atomic<int> m_loopCount;
    bool m_loopCounting;
    int m_syncDelay;
    int m_delay;
    QElapsedTimer m_clock;
    bool m_logging;
    std::string m_logPath;
    std::ofstream m_log;
    std::atomic<bool> m_logWriteFailed{false};
    std::atomic<int> m_logWriteError{0};
    bool m_paused;
    mutable std::mutex m_pauseMutex;
    std::condition_variable m_pauseCondition;

    static std::mutex s_barrierMutex;
    static std::condition_variable s_barrierCondition;
    static int s_arrivals;
    static int s_barrierGeneration;
    static int s_liveCount;
};

#endif
