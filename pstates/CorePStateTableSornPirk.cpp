#include "pstates/CorePStateTableSornPirk.h"

#include "lowlevel/CPU.h"
#include "lowlevel/MSR.h"
#include "lowlevel/PCI.h"
#include "lowlevel/PSSEntry.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePStateError.h"
#include "pstates/CorePStatePirk.h"
#include "pstates/CorePStateSorn.h"
#include "pstates/NodeRegisterLock.h"
#include "pstates/PStateMaxVal.h"

#include <memory>

namespace {

typedef CorePStateSornPirk Base;

double vidVoltage(uint8_t vid)
{
    return vid == 0 ? 0.0 : 1.55 - 0.0125 * vid;
}

} // namespace

CorePStateTableSornPirk::CorePStateTableSornPirk(Family family, const SystemAccessor& accessor, const CPU* cpu,
                                                 const std::vector<PSSEntry>& entries, bool includeDisabled)
    : m_family(family), m_accessor(&accessor), m_cpu(cpu)
{
    source = Custom;
    m_boostSupported = family == SornTable || CorePStatePirk::boostSupportedOn(accessor);
    readLimits();
    addBoostedPStates(includeDisabled);
    source = Pss;
    for (const PSSEntry& entry : entries)
        add(accessor, cpu, entry, includeDisabled);
}

CorePStateTableSornPirk::CorePStateTableSornPirk(Family family, const SystemAccessor& accessor, const CPU* cpu,
                                                 const std::vector<XPSSEntry>& entries, bool includeDisabled)
    : m_family(family), m_accessor(&accessor), m_cpu(cpu)
{
    source = Custom;
    m_boostSupported = family == SornTable || CorePStatePirk::boostSupportedOn(accessor);
    readLimits();
    addBoostedPStates(includeDisabled);
    source = Xpss;
    for (const XPSSEntry& entry : entries)
        add(accessor, cpu, entry, includeDisabled);
}

CorePStateTableSornPirk::CorePStateTableSornPirk(Family family, const SystemAccessor& accessor, const CPU* cpu,
                                                 Source from, bool includeDisabled)
    : m_family(family), m_accessor(&accessor), m_cpu(cpu)
{
    m_boostSupported = family == SornTable || CorePStatePirk::boostSupportedOn(accessor);
    if (from != Msr && from != Fused)
        throw CorePStateError(family == SornTable ? "PStateTableSorn: Unknown Source"
                                                  : "PStateTablePirk: Unknown Source");
    readLimits();
    source = from;
    for (int n = 0; n < Base::PSTATE_REGISTER_COUNT; ++n) {
        if (from == Msr)
            add(accessor, cpu, Base::MSR_C001_0064 + static_cast<uint32_t>(n), includeDisabled);
        else
            add(accessor, cpu, static_cast<uint16_t>(Base::D18F4x1E0 + 4 * n), includeDisabled);
    }
}

CorePStateTableSornPirk::~CorePStateTableSornPirk()
{
    for (CorePState* pstate : pstates)
        delete pstate;
}

template <class... Args>
void CorePStateTableSornPirk::add(Args&&... args)
{
    try {
        if (m_family == SornTable)
            pstates.push_back(new CorePStateSorn(std::forward<Args>(args)...));
        else
            pstates.push_back(new CorePStatePirk(std::forward<Args>(args)...));
    } catch (const CorePStateError&) {
        // A disabled or malformed P-state is left out.
    }
}

uint32_t CorePStateTableSornPirk::maxFrequency() const
{
    if (m_maxCpuCof != 0)
        return (m_maxCpuCof + 16u) * 100u;
    if (m_mainPllFidEnabled)
        return (m_mainPllFid + 16u) * 100u;
    return 1600;
}

double CorePStateTableSornPirk::maxVoltage() const
{
    return vidVoltage(m_maxVid);
}

double CorePStateTableSornPirk::minVoltage() const
{
    return vidVoltage(m_minVid);
}

bool CorePStateTableSornPirk::writeToHardware(Source target)
{
    return target == Msr && writeToMsrs();
}

bool CorePStateTableSornPirk::writeToMsrs()
{
    // An empty table would set "PState Max Value" to 0.
    if (pstates.empty())
        return false;
    // Every index is checked before the first write, so a refused table writes nothing.
    for (const CorePState* pstate : pstates) {
        // A negative index would address a register below the P-state MSRs.
        const int h = pstate->hardwareIndex();
        if (!dynamic_cast<const CorePStateSornPirk*>(pstate) || h < 0 || h >= Base::PSTATE_REGISTER_COUNT)
            return false;
    }
    for (const CorePState* pstate : pstates) {
        const CorePStateSornPirk* own = static_cast<const CorePStateSornPirk*>(pstate);
        if (!own->writeToMsr(*m_accessor, Base::MSR_C001_0064 + static_cast<uint32_t>(own->hardwareIndex())))
            return false;
    }
    PStateMaxVal::writeOrWarn(m_accessor->pci(), NodeRegisterLock::deviceOf(m_cpu),
                              static_cast<uint8_t>(PStateMaxVal::highestEnabled(pstates)));
    return true;
}

bool CorePStateTableSornPirk::setPStateMaxVal(uint8_t value)
{
    return PStateMaxVal::write(m_accessor->pci(), NodeRegisterLock::deviceOf(m_cpu), value);
}

uint8_t CorePStateTableSornPirk::pstateMaxVal() const
{
    return PStateMaxVal::read(m_accessor->pci(), NodeRegisterLock::deviceOf(m_cpu));
}

void CorePStateTableSornPirk::readLimits()
{
    MSR* msr = m_accessor->msr(m_cpu);
    uint32_t high = 0;
    uint32_t low = 0;
    if (!msr || !msr->read(MSR_C001_0071, high, low, 0, 0, false)) {
        high = 0;
        low = 0;
    }
    const uint64_t value = (static_cast<uint64_t>(high) << 32) | low;
    m_maxVid = static_cast<uint8_t>((value >> MAXVID_SHIFT) & VID_MASK);
    m_minVid = static_cast<uint8_t>((value >> MINVID_SHIFT) & VID_MASK);
    m_maxCpuCof = static_cast<uint8_t>((value >> MAXCPUCOF_SHIFT) & MAXCPUCOF_MASK);

    PCI* pci = m_accessor->pci();
    if (m_boostSupported) {
        uint32_t boost = 0;
        if (!pci || !pci->readExt32(0, 0, NodeRegisterLock::deviceOf(m_cpu), Base::NB_FUNCTION4, Base::D18F4x15C, boost))
            boost = 0;
        m_boostStateCount = static_cast<uint8_t>((boost >> Base::NUMBOOSTSTATES_SHIFT) & Base::NUMBOOSTSTATES_MASK);
    }
    if (m_maxCpuCof == 0) {
        // The main PLL of node 0 gives the maximum then.
        uint32_t pll = 0;
        if (!pci || !pci->read32(0, NodeRegisterLock::NB_DEVICE_BASE, Base::NB_FUNCTION3, Base::D18F3xD4, pll))
            pll = 0;
        m_mainPllFid = static_cast<uint8_t>(pll & Base::MAINPLLFID_MASK);
        m_mainPllFidEnabled = (pll >> Base::MAINPLLFID_ENABLED_SHIFT) & 1u;
    }
}

void CorePStateTableSornPirk::addBoostedPStates(bool includeDisabled)
{
    if (m_boostStateCount == 0)
        return;
    source = Msr;
    for (uint32_t i = 0; i < m_boostStateCount; ++i)
        add(*m_accessor, m_cpu, Base::MSR_C001_0064 + i, includeDisabled);
}
