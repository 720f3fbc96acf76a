/*
 * Compares the first CPU's revision with the wanted one and remembers the answer until reset().
 */
#include "highlevel/ui/settings/BoostRevisionVerdict.h"

#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

BoostRevisionVerdict::BoostRevisionVerdict(int revision) : m_revision(revision), m_state(Undecided) {}

bool BoostRevisionVerdict::qualifies(SystemAccessor* accessor)
{
    if (m_state == Undecided) {
        bool yes = false;
        if (accessor && !accessor->topology()->cpus().empty()) {
            CPUID* cpuid = accessor->cpuid(accessor->topology()->cpus().front());
            yes = cpuid && CPUFeatures(cpuid).revision() == m_revision;
        }
        // A null accessor, an empty topology or a missing CPUID also settles on No, and a later
        // call does not look again.
        m_state = yes ? Yes : No;
    }
    return m_state == Yes;
}

void BoostRevisionVerdict::reset()
{
    m_state = Undecided;
}
