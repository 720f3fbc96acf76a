#include "transition/NBPStateTransitionThread.h"

#include "transition/NBPStateTransitionOrderer.h"
#include "transition/NodeNBTransitioner.h"

#include <chrono>

namespace {
constexpr int PAUSE_POLL_MS = 50;
}

NBPStateTransitionThread::NBPStateTransitionThread(NodeNBTransitioner* owner)
    : m_owner(owner), m_orderer(nullptr), m_synchronizer(nullptr), m_messenger(nullptr),
      m_logging(false), m_delay(0), m_paused(false)
{
}

NBPStateTransitionThread::~NBPStateTransitionThread()
{
    stopAndWait();
}

void NBPStateTransitionThread::setOrderer(NBPStateTransitionOrderer* orderer) { m_orderer = orderer; }
void NBPStateTransitionThread::setSynchronizer(PStateTransitionSynchronizer* synchronizer) { m_synchronizer = synchronizer; }
void NBPStateTransitionThread::setMessenger(Messenger<NBTransitionMessage>* messenger) { m_messenger = messenger; }
void NBPStateTransitionThread::setLogging(bool on) { m_logging = on; }
void NBPStateTransitionThread::setDelay(int ms) { m_delay = ms; }

void NBPStateTransitionThread::setPaused(bool paused)
{
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    m_paused = paused;
    m_pauseCondition.notify_all();
}

bool NBPStateTransitionThread::isPaused() const
{
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    return m_paused;
}

void NBPStateTransitionThread::onStopRequested()
{
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    m_pauseCondition.notify_all();
}

void NBPStateTransitionThread::step()
{
    {
        std::unique_lock<std::mutex> lock(m_pauseMutex);
        if (m_paused) {
            if (!isStopRequested())
                m_pauseCondition.wait_for(lock, std::chrono::milliseconds(PAUSE_POLL_MS));
            return;
        }
    }
    NBPState* target = m_orderer ? m_orderer->next() : nullptr;
    if (!target) {
        stop();
        return;
    }
    sleepUnlessStopped(m_delay);
    if (isStopRequested())
        return;
    m_owner->transitionTo(target);
}
