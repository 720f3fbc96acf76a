#ifndef VANTREL_TRANSITION_NBPSTATETRANSITIONTHREAD_H
#define VANTREL_TRANSITION_NBPSTATETRANSITIONTHREAD_H

#include "transition/Messenger.h"
#include "transition/NBTransitionMessage.h"
#include "transition/StoppableThread.h"

#include <condition_variable>
#include <mutex>

class NodeNBTransitioner;
class NBPStateTransitionOrderer;
class PStateTransitionSynchronizer;

// The worker of one node's NB P-state: steps through its orderer with its delay. It logs
// nothing, counts no loops, posts nothing and waits on no synchronizer.
class NBPStateTransitionThread : public StoppableThread
{
public:
    explicit NBPStateTransitionThread(NodeNBTransitioner* owner);
    ~NBPStateTransitionThread() override;

    void setOrderer(NBPStateTransitionOrderer* orderer);
    void setSynchronizer(PStateTransitionSynchronizer* synchronizer);
    void setMessenger(Messenger<NBTransitionMessage>* messenger);
    void setLogging(bool on);
    void setDelay(int ms);
    void setPaused(bool paused);
    int delay() const { return m_delay; }
    bool isPaused() const;

protected:
    void step() override;
    void onStopRequested() override;

private:
    NodeNBTransitioner* m_owner;
    NBPStateTransitionOrderer* m_orderer;
    PStateTransitionSynchronizer* m_synchronizer;
    Messenger<NBTransitionMessage>* m_messenger;
    bool m_logging;
    int m_delay;
    bool m_paused;
    mutable std::mutex m_pauseMutex;
    std::condition_variable m_pauseCondition;
};

#endif
