/*
 * Builds and writes back the P-state table of a CPU whose boosted states are loaded only for one
 * processor revision. The constructors hand over to the base class's loaders, while the overrides
 * here supply the row type, register count, limits and register write. boostedToLoad uses the
 * count that readLimits stores, so the limits have to be read first.
 */
#include "pstates/CorePStateTableVesk.h"

#include "lowlevel/CPUFeatures.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateVesk.h"

namespace {
constexpr int BOOST_REVISION = 4;
} // namespace

CorePStateTableVesk::CorePStateTableVesk(const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<PSSEntry>& entries, bool includeDisabled)
    : CorePStateTableBase(accessor, cpu)
{
    loadEntries(entries, includeDisabled);
}

CorePStateTableVesk::CorePStateTableVesk(const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<XPSSEntry>& entries, bool includeDisabled)
    : CorePStateTableBase(accessor, cpu)
{
    loadEntries(entries, includeDisabled);
}

CorePStateTableVesk::CorePStateTableVesk(const SystemAccessor& accessor, const CPU* cpu,
                                         Source from, bool includeDisabled)
    : CorePStateTableBase(accessor, cpu)
{
    loadRegisters(from, includeDisabled);
}

CorePState* CorePStateTableVesk::makePState(const Origin& origin, bool includeDisabled) const
{
    return make<CorePStateVesk>(origin, includeDisabled);
}

uint32_t CorePStateTableVesk::maxFrequency() const
{
    // No offset is added, so a maximum of 36 gives 3600 and 0 gives 0.
    return 100u * m_maxCpuCof;
}

int CorePStateTableVesk::registerCount() const
{
    return CorePStateVesk::PSTATE_REGISTER_COUNT;
}

void CorePStateTableVesk::readLimits()
{
    storeLimits(readCofVidStatus());
    m_boostStateCountRead = CorePStateVesk::readBoostStateCount(*m_accessor, m_boostStateCount);
}

uint8_t CorePStateTableVesk::boostedToLoad() const
{
    // Without boosted states the answer is settled and CPUID is not needed.
    if (m_boostStateCount == 0)
        return 0;
    CPUID* cpuid = m_accessor->cpuid(m_cpu);
    // A count of 1 gives 1 on revision 4 and 0 on any other; a missing CPUID also gives 0.
    return cpuid && CPUFeatures(cpuid).revision() == BOOST_REVISION ? m_boostStateCount : 0;
}

bool CorePStateTableVesk::ownsPState(const CorePState* pstate) const
{
    return dynamic_cast<const CorePStateVesk*>(pstate) != nullptr;
}

bool CorePStateTableVesk::writePState(const CorePState& pstate)
{
    const CorePStateVesk& vesk = static_cast<const CorePStateVesk&>(pstate);
    // The address follows the hardware index, not the row's place in the table: index 2 goes to
    // C001_0066.
    return vesk.writeToMsr(*m_accessor, MSR_C001_0064 + static_cast<uint32_t>(vesk.hardwareIndex()));
}
