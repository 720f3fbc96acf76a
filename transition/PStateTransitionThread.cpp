#include "transition/PStateTransitionThread.h"

#include "pstates/CorePState.h"
#include "transition/CoreTransitioner.h"
#include "transition/PStateTransitionOrderer.h"
#include "transition/PStateTransitionSynchronizer.h"

#include <cerrno>
#include <chrono>
#include <sstream>

std::mutex PStateTransitionThread::s_barrierMutex;
std::condition_variable PStateTransitionThread::s_barrierCondition;
int PStateTransitionThread::s_arrivals = 0;
int PStateTransitionThread::s_barrierGeneration = 0;
int PStateTransitionThread::s_liveCount = 0;

namespace {
// QTime::elapsed counted modulo one day; the log reader undoes the wrap.
constexpr qint64 MS_PER_DAY = 86400000;
// A paused thread looks at its flags at least this often.
constexpr int PAUSE_POLL_MS = 50;
// A thread waiting at the start barrier looks for a stop at least this often.
constexpr int BARRIER_POLL_MS = 20;
}

PStateTransitionThread::PStateTransitionThread(CoreTransitioner* owner)
    : m_owner(owner),
      m_messenger(nullptr),
      m_synchronizer(nullptr),
      m_orderer(nullptr),
      m_loopMarker(nullptr),
      m_loopCount(0),
      m_loopCounting(false),
      m_syncDelay(0),
      m_delay(0),
      m_logging(false),
      m_paused(false)
{
    m_clock.start();
    std::unique_lock<std::mutex> lock(s_barrierMutex);
    ++s_liveCount;
}

PStateTransitionThread::~PStateTransitionThread()
{
    stopAndWait();
    delete m_loopMarker;
    std::unique_lock<std::mutex> lock(s_barrierMutex);
    --s_liveCount;
    s_barrierCondition.notify_all();
}

int PStateTransitionThread::liveCount()
{
    std::unique_lock<std::mutex> lock(s_barrierMutex);
    return s_liveCount;
}

void PStateTransitionThread::setMessenger(Messenger<TransitionMessage>* messenger) { m_messenger = messenger; }
void PStateTransitionThread::setSynchronizer(PStateTransitionSynchronizer* synchronizer) { m_synchronizer = synchronizer; }
void PStateTransitionThread::setOrderer(PStateTransitionOrderer* orderer) { m_orderer = orderer; }
void PStateTransitionThread::setLoopCounting(bool on) { m_loopCounting = on; }
void PStateTransitionThread::setSyncDelay(int ms) { m_syncDelay = ms; }
void PStateTransitionThread::setDelay(int ms) { m_delay = ms; }
void PStateTransitionThread::setLogging(bool on) { m_logging = on; }
void PStateTransitionThread::setLogPath(const std::string& path) { m_logPath = path; }

void PStateTransitionThread::setPaused(bool paused)
{
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    m_paused = paused;
    m_pauseCondition.notify_all();
}

bool PStateTransitionThread::isPaused() const
{
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    return m_paused;
}

int PStateTransitionThread::loopCount() const
{
    return m_loopCount.load();
}

void PStateTransitionThread::onStopRequested()
{
    {
        std::unique_lock<std::mutex> lock(m_pauseMutex);
        m_pauseCondition.notify_all();
    }
    std::unique_lock<std::mutex> lock(s_barrierMutex);
    s_barrierCondition.notify_all();
}

std::string PStateTransitionThread::pstateText(const CorePState& pstate)
{
    if (pstate.hardwareIndex() >= 0)
        return std::to_string(pstate.hardwareIndex());
    std::ostringstream text;
    text << std::hex;
    const unsigned fid = pstate.fid();
    const unsigned vid = pstate.vid();
    if (fid == 0)
        text << '0';
    else
        text << "0x" << fid;
    text << '/';
    if (vid == 0)
        text << '0';
    else
        text << "0x" << vid;
    return text.str();
}

void PStateTransitionThread::begin()
{
    if (m_loopCounting) {
        m_loopCount = -1;
        delete m_loopMarker;
        m_loopMarker = nullptr;
        CorePState* first = m_orderer ? m_orderer->next() : nullptr;
        if (first)
            m_loopMarker = first->clone();
    }
    m_logWriteFailed = false;
    m_logWriteError = 0;
    if (m_logging) {
        m_log.open(m_logPath.c_str(), std::ios::out | std::ios::trunc);
        m_log << "timestamp,target,result,success\n";
        m_log.flush();
        noteLogError();
        waitAtStartBarrier();
        m_clock.restart();
    }
}

// Every core thread of a logged run writes its header, then waits here until all have, so
// the timestamps of all cores count from one moment. A stop releases a waiting thread.
void PStateTransitionThread::waitAtStartBarrier()
{
    std::unique_lock<std::mutex> lock(s_barrierMutex);
    const int generation = s_barrierGeneration;
    ++s_arrivals;
    if (s_arrivals >= s_liveCount) {
        s_arrivals = 0;
        ++s_barrierGeneration;
        s_barrierCondition.notify_all();
        return;
    }
    while (s_barrierGeneration == generation) {
        if (isStopRequested()) {
            --s_arrivals;
            return;
        }
        s_barrierCondition.wait_for(lock, std::chrono::milliseconds(BARRIER_POLL_MS));
        // A destroyed thread lowers the count; the arrivals may now be complete.
        if (s_barrierGeneration == generation && s_arrivals >= s_liveCount) {
            s_arrivals = 0;
            ++s_barrierGeneration;
            s_barrierCondition.notify_all();
        }
    }
}

// True when the thread is paused; it then waits (not spins) a little for a resume or a
// stop, and the step ends so that the loop looks at the running flag again.
bool PStateTransitionThread::waitWhilePaused()
{
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    if (!m_paused)
        return false;
    if (!isStopRequested())
        m_pauseCondition.wait_for(lock, std::chrono::milliseconds(PAUSE_POLL_MS));
    return true;
}

void PStateTransitionThread::abandonRun()
{
    if (m_synchronizer)
        m_synchronizer->requestStop();
    stop();
}

void PStateTransitionThread::step()
{
    if (waitWhilePaused())
        return;
    CorePState* target = m_orderer ? m_orderer->next() : nullptr;
    if (!target) {
        abandonRun();
        return;
    }
    if (m_synchronizer) {
        sleepUnlessStopped(m_syncDelay);
        if (!m_synchronizer->before(*target)) {
            stop();
            return;
        }
    } else {
        sleepUnlessStopped(m_delay);
        if (isStopRequested())
            return;
    }
    if (m_logging)
        writeRowStart(*target);
    const bool ok = m_owner->transitionTo(target);
    if (m_logging)
        writeRowEnd(*target, ok);
    countLoop(*target);
    if (!m_synchronizer)
        return;
    if (!ok && m_messenger)
        m_messenger->send(initTransitionResultMessage(target, false));
    if (!m_synchronizer->after(*target))
        stop();
}

void PStateTransitionThread::writeRowStart(const CorePState& target)
{
    m_log << (m_clock.elapsed() % MS_PER_DAY) << ',' << pstateText(target);
    m_log.flush();
    noteLogError();
}

// A failure row carries the state read back; when even that read fails the field stays
// empty rather than repeating a stale value.
void PStateTransitionThread::writeRowEnd(const CorePState& target, bool ok)
{
    m_log << ',';
    if (ok) {
        m_log << pstateText(target) << ",P";
    } else {
        m_log << currentText() << ",F";
    }
    m_log << '\n';
    m_log.flush();
    noteLogError();
}

// Keeps the reason of the log's first failure, read right after the open or flush that
// failed (a write cut short by a file-size limit or a full disk fails on the next one).
void PStateTransitionThread::noteLogError()
{
    if (m_log.fail() && m_logWriteError == 0)
        m_logWriteError = errno != 0 ? errno : EIO;
}

// The holder that current() fills is shared with the core's column, which refills it from
// the GUI thread; it is read only while the core's mutex is held.
std::string PStateTransitionThread::currentText()
{
    std::lock_guard<std::recursive_mutex> lock(m_owner->mutex());
    CorePState* current = m_owner->current();
    return current ? pstateText(*current) : std::string();
}

void PStateTransitionThread::countLoop(const CorePState& target)
{
    if (!m_loopCounting || !m_messenger || !m_loopMarker)
        return;
    if (!(*m_loopMarker == target))
        return;
    const int count = ++m_loopCount;
    if (count > 0)
        m_messenger->send(initLoopCountMessage(count));
}

void PStateTransitionThread::end()
{
    if (m_logging) {
        if (m_log.is_open())
            m_log.close();
        // A failed open, write, flush or close leaves the stream failed until the next open.
        noteLogError();
        m_logWriteFailed = m_log.fail();
    }
    if (m_loopCounting) {
        delete m_loopMarker;
        m_loopMarker = nullptr;
    }
}
