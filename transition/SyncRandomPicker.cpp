/*
 * Lets a group of callers share one random index: next() repeats the current pick until it has
 * been handed out m_groupSize times, then draws another below m_maximum. All counters are guarded
 * by one mutex. With the initial group size of 0, each call draws anew.
 */
#include "transition/SyncRandomPicker.h"

#include "transition/CoreTransitioner.h"
#include "transition/ThreadRandom.h"

SyncRandomPicker::SyncRandomPicker(const std::vector<CoreTransitioner*>* controllers)
    : m_groupSize(0), m_handedOut(0), m_pick(0), m_maximum(0), m_controllers(controllers)
{
    updateMaxCount();
}

SyncRandomPicker::~SyncRandomPicker() = default;

void SyncRandomPicker::updateMaxCount()
{
    if (!m_controllers)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (CoreTransitioner* core : *m_controllers) {
        if (core && core->selectableCount() > m_maximum)
            m_maximum = core->selectableCount();
    }
}

void SyncRandomPicker::setGroupSize(int size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_groupSize = size;
}

int SyncRandomPicker::next()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_handedOut < m_groupSize) {
        ++m_handedOut;
        return m_pick;
    }
    // The caller that draws counts as served: with a group size of 3, the next two calls repeat
    // this pick and the third draws again.
    m_handedOut = 1;
    // A maximum of 0 cannot be served; runs refuse to start with it, so this only keeps
    // the modulo defined.
    m_pick = m_maximum > 0 ? ThreadRandom::next() % m_maximum : 0;
    return m_pick;
}

int SyncRandomPicker::maximum() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_maximum;
}

int SyncRandomPicker::groupSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_groupSize;
}
