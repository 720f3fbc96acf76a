/*
 * Supplies the Cadi answers to the hooks of the shared table code, which does the loading and the
 * write-back. The public constructors start a load, which builds P-states through makePState. The
 * limits come from two places: the COFVID status register of the CPU, and a PCI register of its
 * node for the boosted count.
 */
#include "pstates/CorePStateTableCadi.h"

#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateCadi.h"
#include "pstates/NodeRegisterLock.h"

CorePStateTableCadi::CorePStateTableCadi(const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<PSSEntry>& entries, bool includeDisabled)
    : CorePStateTableBase(accessor, cpu)
{
    loadEntries(entries, includeDisabled);
}

CorePStateTableCadi::CorePStateTableCadi(const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<XPSSEntry>& entries, bool includeDisabled)
    : CorePStateTableBase(accessor, cpu)
{
    loadEntries(entries, includeDisabled);
}

CorePStateTableCadi::CorePStateTableCadi(const SystemAccessor& accessor, const CPU* cpu, Source from,
                                         bool includeDisabled)
    : CorePStateTableBase(accessor, cpu)
{
    loadRegisters(from, includeDisabled);
}

// A derived class must start the load in its own constructor body: a virtual call made from here
// would reach the Cadi hooks instead of its overrides.
CorePStateTableCadi::CorePStateTableCadi(const SystemAccessor& accessor, const CPU* cpu)
    : CorePStateTableBase(accessor, cpu)
{
}

CorePState* CorePStateTableCadi::makePState(const Origin& origin, bool includeDisabled) const
{
    return make<CorePStateCadi>(origin, includeDisabled);
}

uint32_t CorePStateTableCadi::maxFrequency() const
{
    // The code counts steps of 100 MHz: 35 gives 3500 MHz.
    return 100u * m_maxCpuCof;
}

bool CorePStateTableCadi::ownsPState(const CorePState* pstate) const
{
    return dynamic_cast<const CorePStateCadi*>(pstate) != nullptr;
}

bool CorePStateTableCadi::writePState(const CorePState& pstate)
{
    // The unchecked cast relies on ownsPState having accepted the P-state before. Hardware index 3
    // goes to MSR C001_0067.
    const CorePStateCadi& cadi = static_cast<const CorePStateCadi&>(pstate);
    return cadi.writeToMsr(*m_accessor, MSR_C001_0064 + static_cast<uint32_t>(cadi.hardwareIndex()));
}

void CorePStateTableCadi::readLimits()
{
    // The status register's limits are stored first, so that an override of readVidLimits can
    // replace the VID codes among them.
    storeLimits(readCofVidStatus());
    readVidLimits();
    PCI* pci = m_accessor->pci();
    uint32_t boost = 0;
    m_boostStateCountRead = pci
        && pci->readExt32(0, 0, NodeRegisterLock::deviceOf(m_cpu), CorePStateCadi::NB_FUNCTION4,
                          CorePStateCadi::D18F4x15C, boost);
    // A failed read yields a count of 0, which only m_boostStateCountRead tells from a processor
    // without boosted P-states.
    if (!m_boostStateCountRead)
        boost = 0;
    m_boostStateCount = static_cast<uint8_t>((boost >> CorePStateCadi::NUMBOOSTSTATES_SHIFT)
                                             & CorePStateCadi::NUMBOOSTSTATES_MASK);
}

// Cadi keeps the VID limits that storeLimits took from the status register.
void CorePStateTableCadi::readVidLimits()
{
}
