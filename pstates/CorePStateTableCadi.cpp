#include "pstates/CorePStateTableCadi.h"

#include "lowlevel/CPU.h"
#include "lowlevel/MSR.h"
#include "lowlevel/PCI.h"
#include "lowlevel/PSSEntry.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePStateCadi.h"
#include "pstates/CorePStateError.h"
#include "pstates/CorePStateMure.h"
#include "pstates/NodeRegisterLock.h"
#include "pstates/PStateMaxVal.h"


CorePStateTableCadi::CorePStateTableCadi(const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<PSSEntry>& entries, bool includeDisabled)
    : CorePStateTableCadi(CadiTable, accessor, cpu, entries, includeDisabled)
{
}

CorePStateTableCadi::CorePStateTableCadi(const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<XPSSEntry>& entries, bool includeDisabled)
    : CorePStateTableCadi(CadiTable, accessor, cpu, entries, includeDisabled)
{
}

CorePStateTableCadi::CorePStateTableCadi(const SystemAccessor& accessor, const CPU* cpu, Source from,
                                         bool includeDisabled)
    : CorePStateTableCadi(CadiTable, accessor, cpu, from, includeDisabled)
{
}

CorePStateTableCadi::CorePStateTableCadi(Family family, const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<PSSEntry>& entries, bool includeDisabled)
    : m_family(family), m_accessor(&accessor), m_cpu(cpu)
{
    source = Custom;
    readLimits();
    addBoostedPStates(includeDisabled);
    source = Pss;
    for (const PSSEntry& entry : entries)
        add(accessor, cpu, entry, includeDisabled);
}

CorePStateTableCadi::CorePStateTableCadi(Family family, const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<XPSSEntry>& entries, bool includeDisabled)
    : m_family(family), m_accessor(&accessor), m_cpu(cpu)
{
    source = Custom;
    readLimits();
    addBoostedPStates(includeDisabled);
    source = Xpss;
    for (const XPSSEntry& entry : entries)
        add(accessor, cpu, entry, includeDisabled);
}

CorePStateTableCadi::CorePStateTableCadi(Family family, const SystemAccessor& accessor, const CPU* cpu,
                                         Source from, bool includeDisabled)
    : m_family(family), m_accessor(&accessor), m_cpu(cpu)
{
    if (family == MureTable && from != Msr)
        throw CorePStateError("PStateTableMure: Unknown Source");
    if (from != Msr && from != Fused)
        throw CorePStateError("PStateTableCadi: Unknown Source");
    readLimits();
    source = from;
    for (int n = 0; n < CorePStateCadi::PSTATE_REGISTER_COUNT; ++n) {
        if (from == Msr)
            add(accessor, cpu, CorePStateCadi::MSR_C001_0064 + static_cast<uint32_t>(n), includeDisabled);
        else
            add(accessor, cpu, static_cast<uint16_t>(CorePStateCadi::D18F4x1E0 + 4 * n), includeDisabled);
    }
}

CorePStateTableCadi::~CorePStateTableCadi()
{
    for (CorePState* pstate : pstates)
        delete pstate;
}

namespace {

// The Mure P-state has no fused source: its table never asks for one.
CorePStateCadi* makeMure(const SystemAccessor&, const CPU*, uint16_t, bool)
{
    return nullptr;
}

template <class... Args>
CorePStateCadi* makeMure(Args&&... args)
{
    return new CorePStateMure(std::forward<Args>(args)...);
}

} // namespace

template <class... Args>
void CorePStateTableCadi::add(Args&&... args)
{
    try {
        CorePStateCadi* made = m_family == CadiTable ? new CorePStateCadi(std::forward<Args>(args)...)
                                                     : makeMure(std::forward<Args>(args)...);
        if (made)
            pstates.push_back(made);
    } catch (const CorePStateError&) {
        // A disabled or malformed P-state is left out.
    }
}

double CorePStateTableCadi::vidVoltage(uint8_t vid) const
{
    if (vid == 0)
        return 0.0;
    return m_family == CadiTable ? 1.55 - 0.0125 * vid : 1.55 - 0.00625 * vid;
}

uint32_t CorePStateTableCadi::maxFrequency() const
{
    return 100u * m_maxCpuCof;
}

double CorePStateTableCadi::maxVoltage() const
{
    return vidVoltage(m_maxVid);
}

double CorePStateTableCadi::minVoltage() const
{
    return vidVoltage(m_minVid);
}

bool CorePStateTableCadi::writeToHardware(Source target)
{
    return target == Msr && writeToMsrs();
}

bool CorePStateTableCadi::writeToMsrs()
{
    // An empty table would set PstateMaxVal to 0.
    if (pstates.empty())
        return false;
    // Every index is checked before the first write, so a refused table writes nothing.
    for (const CorePState* pstate : pstates) {
        // A negative index would address a register below the P-state MSRs.
        const int h = pstate->hardwareIndex();
        if (!dynamic_cast<const CorePStateCadi*>(pstate) || h < 0 || h >= CorePStateCadi::PSTATE_REGISTER_COUNT)
            return false;
    }
    for (const CorePState* pstate : pstates) {
        const CorePStateCadi* cadi = static_cast<const CorePStateCadi*>(pstate);
        if (!cadi->writeToMsr(*m_accessor, CorePStateCadi::MSR_C001_0064 + static_cast<uint32_t>(cadi->hardwareIndex())))
            return false;
    }
    PStateMaxVal::writeOrWarn(m_accessor->pci(), NodeRegisterLock::deviceOf(m_cpu),
                              static_cast<uint8_t>(PStateMaxVal::highestEnabled(pstates)));
    return true;
}

bool CorePStateTableCadi::setPStateMaxVal(uint8_t value)
{
    return PStateMaxVal::write(m_accessor->pci(), NodeRegisterLock::deviceOf(m_cpu), value);
}

uint8_t CorePStateTableCadi::pstateMaxVal() const
{
    return PStateMaxVal::read(m_accessor->pci(), NodeRegisterLock::deviceOf(m_cpu));
}

void CorePStateTableCadi::readLimits()
{
    MSR* msr = m_accessor->msr(m_cpu);
    uint32_t high = 0;
    uint32_t low = 0;
    if (!msr || !msr->read(MSR_C001_0071, high, low, 0, 0, false)) {
        high = 0;
        low = 0;
    }
    const uint64_t value = (static_cast<uint64_t>(high) << 32) | low;
    m_maxCpuCof = static_cast<uint8_t>((value >> MAXCPUCOF_SHIFT) & MAXCPUCOF_MASK);

    PCI* pci = m_accessor->pci();
    const uint8_t device = NodeRegisterLock::deviceOf(m_cpu);
    if (m_family == CadiTable) {
        m_maxVid = static_cast<uint8_t>((value >> MAXVID_SHIFT) & VID_MASK);
        m_minVid = static_cast<uint8_t>((value >> MINVID_SHIFT) & VID_MASK);
    } else {
        uint32_t limits = 0;
        if (!pci || !pci->readExt32(0, 0, device, NB_FUNCTION5, D18F5x17C, limits))
            limits = 0;
        m_maxVid = static_cast<uint8_t>((limits >> F5X17C_MAXVID_SHIFT) & F5X17C_VID_MASK);
        m_minVid = static_cast<uint8_t>((limits >> F5X17C_MINVID_SHIFT) & F5X17C_VID_MASK);
    }

    uint32_t boost = 0;
    if (!pci || !pci->readExt32(0, 0, device, CorePStateCadi::NB_FUNCTION4, CorePStateCadi::D18F4x15C, boost))
        boost = 0;
    m_boostStateCount = static_cast<uint8_t>((boost >> CorePStateCadi::NUMBOOSTSTATES_SHIFT)
                                             & CorePStateCadi::NUMBOOSTSTATES_MASK);
}

void CorePStateTableCadi::addBoostedPStates(bool includeDisabled)
{
    // The boosted P-states come first, from the MSRs, whatever the source.
    for (uint32_t i = 0; i < m_boostStateCount; ++i)
        add(*m_accessor, m_cpu, CorePStateCadi::MSR_C001_0064 + i, includeDisabled);
}
