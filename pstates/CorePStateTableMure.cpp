/*
 * Adapts the Cadi table to Mure. The constructors set up the Cadi base and then load from entries
 * or registers, while the overrides supply Mure P-state objects, the VID limits and the
 * VID-to-voltage formula.
 */
#include "pstates/CorePStateTableMure.h"

#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateMure.h"
#include "pstates/NodeRegisterLock.h"
#include "pstates/RegisterFields.h"

CorePStateTableMure::CorePStateTableMure(const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<PSSEntry>& entries, bool includeDisabled)
    : CorePStateTableCadi(accessor, cpu)
{
    // Loading waits for the constructor body because virtual calls reach the Mure overrides only
    // once the base constructors have finished.
    loadEntries(entries, includeDisabled);
}

CorePStateTableMure::CorePStateTableMure(const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<XPSSEntry>& entries, bool includeDisabled)
    : CorePStateTableCadi(accessor, cpu)
{
    loadEntries(entries, includeDisabled);
}

CorePStateTableMure::CorePStateTableMure(const SystemAccessor& accessor, const CPU* cpu, Source from,
                                         bool includeDisabled)
    : CorePStateTableCadi(accessor, cpu)
{
    loadRegisters(from, includeDisabled);
}

CorePState* CorePStateTableMure::makePState(const Origin& origin, bool includeDisabled) const
{
    return origin.kind == Origin::Fused ? nullptr : make<CorePStateMure>(origin, includeDisabled);
}

void CorePStateTableMure::readVidLimits()
{
    PCI* pci = m_accessor->pci();
    uint32_t limits = 0;
    // A missing PCI accessor or a failed read clears the value, so both limits become 0 and no
    // partial result is used.
    if (!pci || !pci->readExt32(0, 0, NodeRegisterLock::deviceOf(m_cpu), NB_FUNCTION5, D18F5x17C, limits))
        limits = 0;
    // For example, 0x22008 gives MaxVid 8 and MinVid 136, which vidVoltage() turns into 1.50 V and
    // 0.70 V: the larger VID is the lower voltage.
    m_maxVid = RegisterFields::field(limits, F5X17C_MAXVID_SHIFT, F5X17C_VID_MASK);
    m_minVid = RegisterFields::field(limits, F5X17C_MINVID_SHIFT, F5X17C_VID_MASK);
}

double CorePStateTableMure::vidVoltage(uint8_t vid) const
{
    return vid == 0 ? 0.0 : 1.55 - 0.00625 * vid;
}
