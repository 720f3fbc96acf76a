/*
 * Draws an index below the core's selectable count, from a shared picker or the thread's
 * generator, and has the core turn it into a P-state.
 */
#include "transition/PStateRandomOrderer.h"

#include "lowlevel/CPU.h"
#include "transition/CoreTransitioner.h"
#include "transition/SyncRandomPicker.h"
#include "transition/ThreadRandom.h"

#include <ctime>

PStateRandomOrderer::PStateRandomOrderer(CoreTransitioner* core, SyncRandomPicker* picker)
    : m_seeded(false), m_core(core), m_picker(picker)
{
}

void PStateRandomOrderer::seed()
{
    uint32_t apicId = 0;
    const std::vector<const CPU*>* cpus = m_core->cpus();
    if (cpus && !cpus->empty())
        apicId = static_cast<uint32_t>(cpus->front()->apicId);
    // Adding the APIC ID gives cores seeded in the same second different seeds.
    ThreadRandom::seed(static_cast<uint32_t>(std::time(nullptr)) + apicId);
    m_seeded = true;
}

CorePState* PStateRandomOrderer::next()
{
    if (!m_seeded)
        seed();
    const int count = m_core->selectableCount();
    if (count <= 0)
        return nullptr;
    int index;
    if (m_picker) {
        index = m_picker->next();
        // A picked 5 becomes 2 on a core with three selectable P-states.
        if (index >= count)
            index = count - 1;
        if (index < 0)
            index = 0;
    } else {
        // Unsigned arithmetic keeps a negative draw from giving a negative index.
        index = static_cast<int>(static_cast<unsigned>(ThreadRandom::next()) % static_cast<unsigned>(count));
    }
    return m_core->pstateAt(index);
}

bool PStateRandomOrderer::canServe() const
{
    return m_core->selectableCount() > 0 && (!m_picker || m_picker->maximum() > 0);
}
