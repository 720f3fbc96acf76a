#include "pstates/CorePStateTableVesk.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/MSR.h"
#include "lowlevel/PCI.h"
#include "lowlevel/PSSEntry.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePStateError.h"
#include "pstates/CorePStateVesk.h"
#include "pstates/NodeRegisterLock.h"
#include "pstates/PStateMaxVal.h"

namespace {

constexpr int BOOST_REVISION = 4;

double vidVoltage(uint8_t vid)
{
    return vid == 0 ? 0.0 : 1.55 - 0.0125 * vid;
}

// Builds one P-state; a P-state that cannot be built (disabled, malformed) is left out.
template <class... Args>
CorePStateVesk* tryBuild(Args&&... args)
{
    try {
        return new CorePStateVesk(std::forward<Args>(args)...);
    } catch (const CorePStateError&) {
        return nullptr;
    }
}

} // namespace

CorePStateTableVesk::CorePStateTableVesk(const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<PSSEntry>& entries, bool includeDisabled)
    : m_accessor(&accessor),
      m_cpu(cpu)
{
    readLimits();
    addBoostedPStates(includeDisabled);
    source = Pss;
    for (const PSSEntry& entry : entries)
        add(tryBuild(accessor, cpu, entry, includeDisabled));
}

CorePStateTableVesk::CorePStateTableVesk(const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<XPSSEntry>& entries, bool includeDisabled)
    : m_accessor(&accessor),
      m_cpu(cpu)
{
    readLimits();
    addBoostedPStates(includeDisabled);
    source = Xpss;
    for (const XPSSEntry& entry : entries)
        add(tryBuild(accessor, cpu, entry, includeDisabled));
}

CorePStateTableVesk::CorePStateTableVesk(const SystemAccessor& accessor, const CPU* cpu,
                                         Source from, bool includeDisabled)
    : m_accessor(&accessor),
      m_cpu(cpu)
{
    if (from != Msr && from != Fused)
        throw CorePStateError("PStateTableVesk: Unknown Source");
    readLimits();
    source = from;
    for (int n = 0; n < CorePStateVesk::PSTATE_REGISTER_COUNT; ++n) {
        if (from == Msr) {
            const uint32_t msr = CorePStateVesk::MSR_C001_0064 + static_cast<uint32_t>(n);
            add(tryBuild(accessor, cpu, msr, includeDisabled));
        } else {
            const uint16_t offset = static_cast<uint16_t>(CorePStateVesk::D18F4x1E0 + 4 * n);
            add(tryBuild(accessor, cpu, offset, includeDisabled));
        }
    }
}

CorePStateTableVesk::~CorePStateTableVesk()
{
    for (CorePState* pstate : pstates)
        delete pstate;
}

uint32_t CorePStateTableVesk::maxFrequency() const
{
    return 100u * m_maxCpuCof;
}

double CorePStateTableVesk::maxVoltage() const
{
    return vidVoltage(m_maxVid);
}

double CorePStateTableVesk::minVoltage() const
{
    return vidVoltage(m_minVid);
}

bool CorePStateTableVesk::writeToHardware(Source target)
{
    return target == Msr && writeToMsrs();
}

bool CorePStateTableVesk::writeToMsrs()
{
    // A table without P-states has nothing to write and would set PstateMaxVal to 0.
    if (pstates.empty())
        return false;
    // Every index is checked before the first write, so a refused table writes nothing.
    for (const CorePState* pstate : pstates) {
        // A negative index would address a register below the P-state MSRs.
        const int h = pstate->hardwareIndex();
        if (!dynamic_cast<const CorePStateVesk*>(pstate) || h < 0 || h >= CorePStateVesk::PSTATE_REGISTER_COUNT)
            return false;
    }
    for (const CorePState* pstate : pstates) {
        const CorePStateVesk* vesk = static_cast<const CorePStateVesk*>(pstate);
        const uint32_t msr = CorePStateVesk::MSR_C001_0064 + static_cast<uint32_t>(vesk->hardwareIndex());
        if (!vesk->writeToMsr(*m_accessor, msr))
            return false;
    }
    PStateMaxVal::writeOrWarn(m_accessor->pci(), NodeRegisterLock::deviceOf(nodeCPU()),
                              static_cast<uint8_t>(PStateMaxVal::highestEnabled(pstates)));
    return true;
}

bool CorePStateTableVesk::setPStateMaxVal(uint8_t value)
{
    return PStateMaxVal::write(m_accessor->pci(), NodeRegisterLock::deviceOf(nodeCPU()), value);
}

uint8_t CorePStateTableVesk::pstateMaxVal() const
{
    return PStateMaxVal::read(m_accessor->pci(), NodeRegisterLock::deviceOf(nodeCPU()));
}

void CorePStateTableVesk::readLimits()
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
    m_boostStateCount = CorePStateVesk::readBoostStateCount(*m_accessor);
}

void CorePStateTableVesk::addBoostedPStates(bool includeDisabled)
{
    if (m_boostStateCount == 0)
        return;
    CPUID* cpuid = m_accessor->cpuid(m_cpu);
    if (!cpuid || CPUFeatures(cpuid).revision() != BOOST_REVISION)
        return;
    source = Msr;
    for (uint32_t i = 0; i < m_boostStateCount; ++i)
        add(tryBuild(*m_accessor, m_cpu, CorePStateVesk::MSR_C001_0064 + i, includeDisabled));
}

void CorePStateTableVesk::add(CorePStateVesk* pstate)
{
    if (pstate)
        pstates.push_back(pstate);
}

const CPU* CorePStateTableVesk::nodeCPU() const
{
    if (!pstates.empty() && !pstates.front()->cpus().empty())
        return pstates.front()->cpus().front();
    return m_cpu;
}
