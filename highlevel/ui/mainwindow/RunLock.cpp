/*
 * Keeps two counts, running cores and solo NB runs, and emits lockChanged only when a change of
 * them flips isLocked. Surplus stops leave a count at zero, and negative core counts are ignored.
 */
#include "highlevel/ui/mainwindow/RunLock.h"

#include <algorithm>

RunLock::RunLock(QObject* parent) : QObject(parent) {}

void RunLock::onCoresStarted(int count)
{
    update(m_runningCores + std::max(0, count), m_soloNBRuns);
}

void RunLock::onCoresStopped(int count)
{
    update(std::max(0, m_runningCores - std::max(0, count)), m_soloNBRuns);
}

void RunLock::onSoloNBStarted()
{
    update(m_runningCores, m_soloNBRuns + 1);
}

void RunLock::onSoloNBStopped()
{
    update(m_runningCores, std::max(0, m_soloNBRuns - 1));
}

void RunLock::update(int runningCores, int soloNBRuns)
{
    // Read before the new counts are stored, since isLocked may answer differently afterwards.
    const bool wasLocked = isLocked();
    m_runningCores = runningCores;
    m_soloNBRuns = soloNBRuns;
    if (isLocked() != wasLocked)
        emit lockChanged(isLocked());
}
