/*
 * Holds what the Sorn and Pirk tables share: reading the limits, deriving the maximum frequency
 * from them and writing P-states back to their MSRs. readLimits() fills the members that
 * maxFrequency() later uses.
 */
#include "pstates/CorePStateTableSornPirk.h"

#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateSornPirk.h"
#include "pstates/NodeRegisterLock.h"

namespace {
typedef CorePStateSornPirk Base;
} // namespace

CorePStateTableSornPirk::CorePStateTableSornPirk(const SystemAccessor& accessor, const CPU* cpu,
                                                 bool boostSupported)
    : CorePStateTableBase(accessor, cpu), m_boostSupported(boostSupported)
{
}

uint32_t CorePStateTableSornPirk::maxFrequency() const
{
    // A limit of 20 gives (20 + 16) * 100 = 3600; 0 means that this register sets no maximum.
    if (m_maxCpuCof != 0)
        return (m_maxCpuCof + 16u) * 100u;
    if (m_mainPllFidEnabled)
        return (m_mainPllFid + 16u) * 100u;
    // Equals the formula with a FID of 0.
    return 1600;
}

bool CorePStateTableSornPirk::ownsPState(const CorePState* pstate) const
{
    // Tests for the shared base class, so it does not tell its subclasses apart; a null pointer
    // gives false.
    return dynamic_cast<const CorePStateSornPirk*>(pstate) != nullptr;
}

bool CorePStateTableSornPirk::writePState(const CorePState& pstate)
{
    // The cast is unchecked, so the P-state must be one that ownsPState() accepts.
    const CorePStateSornPirk& own = static_cast<const CorePStateSornPirk&>(pstate);
    // The register follows the hardware index, not the position in the table: index 2 writes the
    // second MSR after MSR_C001_0064.
    return own.writeToMsr(*m_accessor, MSR_C001_0064 + static_cast<uint32_t>(own.hardwareIndex()));
}

void CorePStateTableSornPirk::readLimits()
{
    storeLimits(readCofVidStatus());
    PCI* pci = m_accessor->pci();
    if (m_boostSupported) {
        uint32_t boost = 0;
        // Offset 0x15C lies beyond the 256 bytes of standard PCI configuration space, hence
        // readExt32(). The flag tells a failed read from a real count of 0.
        m_boostStateCountRead = pci
            && pci->readExt32(0, 0, NodeRegisterLock::deviceOf(m_cpu), Base::NB_FUNCTION4, Base::D18F4x15C, boost);
        if (!m_boostStateCountRead)
            boost = 0;
        m_boostStateCount = static_cast<uint8_t>((boost >> Base::NUMBOOSTSTATES_SHIFT) & Base::NUMBOOSTSTATES_MASK);
    }
    if (m_maxCpuCof == 0) {
        // The main PLL of node 0 gives the maximum then.
        uint32_t pll = 0;
        // On failure both FID and enable bit become 0, and maxFrequency() falls through to 1600.
        if (!pci || !pci->read32(0, NodeRegisterLock::NB_DEVICE_BASE, Base::NB_FUNCTION3, Base::D18F3xD4, pll))
            pll = 0;
        m_mainPllFid = static_cast<uint8_t>(pll & Base::MAINPLLFID_MASK);
        m_mainPllFidEnabled = (pll >> Base::MAINPLLFID_ENABLED_SHIFT) & 1u;
    }
}
