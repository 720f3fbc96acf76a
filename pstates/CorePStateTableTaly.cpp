#include "pstates/CorePStateTableTaly.h"

#include "app/LogStream.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/MSR.h"
#include "lowlevel/PCI.h"
#include "lowlevel/PSSEntry.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePStateError.h"
#include "pstates/CorePStateTaly.h"
#include "pstates/NbCfgBitGuard.h"
#include "pstates/NodeRegisterLock.h"
#include "pstates/PStateMaxVal.h"

namespace {

constexpr int FMAX_FIRST_MODEL = 3;
constexpr int FMAX_LAST_STEPPED_MODEL = 4;
constexpr int FMAX_FIRST_STEPPING = 1;
constexpr int P1_INDEX = 1;

double vidVoltage(uint8_t vid)
{
    return 1.55 - 0.0125 * vid;
}

uint64_t readMsr(const SystemAccessor& accessor, const CPU* cpu, uint32_t number)
{
    MSR* msr = accessor.msr(cpu);
    uint32_t high = 0;
    uint32_t low = 0;
    if (!msr || !msr->read(number, high, low, 0, 0, false))
        return 0;
    return (static_cast<uint64_t>(high) << 32) | low;
}

// Builds one P-state; a P-state that cannot be built (disabled, malformed) is left out.
template <class... Args>
CorePStateTaly* tryBuild(Args&&... args)
{
    try {
        return new CorePStateTaly(std::forward<Args>(args)...);
    } catch (const CorePStateError&) {
        return nullptr;
    }
}

} // namespace

CorePStateTableTaly::CorePStateTableTaly(const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<PSSEntry>& entries, bool includeDisabled)
    : m_accessor(&accessor)
{
    readLimits(cpu);
    source = Pss;
    for (const PSSEntry& entry : entries)
        add(tryBuild(accessor, cpu, entry, includeDisabled));
}

CorePStateTableTaly::CorePStateTableTaly(const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<XPSSEntry>& entries, bool includeDisabled)
    : m_accessor(&accessor)
{
    readLimits(cpu);
    source = Xpss;
    for (const XPSSEntry& entry : entries)
        add(tryBuild(accessor, cpu, entry, includeDisabled));
}

CorePStateTableTaly::CorePStateTableTaly(const SystemAccessor& accessor, const CPU* cpu,
                                         Source from, bool includeDisabled)
    : m_accessor(&accessor)
{
    if (from != Msr && from != Fused)
        throw CorePStateError("PStateTableTaly: Unknown Source");
    readLimits(cpu);
    source = from;
    for (int n = 0; n < CorePStateTaly::PSTATE_REGISTER_COUNT; ++n) {
        if (from == Msr) {
            const uint32_t msr = CorePStateTaly::MSR_C001_0064 + static_cast<uint32_t>(n);
            add(tryBuild(accessor, cpu, msr, includeDisabled));
        } else {
            const uint16_t offset = static_cast<uint16_t>(CorePStateTaly::D18F4x1E0 + 4 * n);
            add(tryBuild(accessor, cpu, offset, includeDisabled));
        }
    }
}

CorePStateTableTaly::~CorePStateTableTaly()
{
    for (CorePState* pstate : pstates)
        delete pstate;
}

uint32_t CorePStateTableTaly::maxFrequency() const
{
    return 100u * m_maxCpuCof + 800u;
}

double CorePStateTableTaly::maxVoltage() const
{
    return vidVoltage(m_maxVid);
}

double CorePStateTableTaly::minVoltage() const
{
    return vidVoltage(m_minVid);
}

bool CorePStateTableTaly::writeToHardware(Source target)
{
    return target == Msr && writeToMsrs();
}

bool CorePStateTableTaly::modelQualifies(int model, int stepping)
{
    if (model == FMAX_FIRST_MODEL || model == FMAX_LAST_STEPPED_MODEL)
        return stepping >= FMAX_FIRST_STEPPING;
    return model > FMAX_LAST_STEPPED_MODEL;
}

bool CorePStateTableTaly::writeToMsrs()
{
    if (pstates.empty())
        return false;
    // Every index is checked before the first write, so a refused table writes nothing.
    for (const CorePState* pstate : pstates) {
        // A negative index would address a register below the P-state MSRs.
        const int i = pstate->hardwareIndex();
        if (!dynamic_cast<const CorePStateTaly*>(pstate) || i < 0 || i >= CorePStateTaly::PSTATE_REGISTER_COUNT)
            return false;
    }
    if (!writePStates())
        return false;
    const CPU* cpu = nodeCPU();
    PStateMaxVal::writeOrWarn(m_accessor->pci(), NodeRegisterLock::deviceOf(cpu),
                              static_cast<uint8_t>(PStateMaxVal::highestEnabled(pstates)));
    return true;
}

bool CorePStateTableTaly::writePStates()
{
    for (const CorePState* pstate : pstates) {
        const CorePStateTaly* taly = static_cast<const CorePStateTaly*>(pstate);
        const int i = taly->hardwareIndex();
        const bool p1Sequence = m_p1DiffersFromFused && i == P1_INDEX;
        P1Sequence saved;
        if (p1Sequence)
            saved = prepareP1(taly->cpu());
        const uint32_t msr = CorePStateTaly::MSR_C001_0064 + static_cast<uint32_t>(i);
        if (!taly->writeToMsr(*m_accessor, msr)) {
            PCI* pci = m_accessor->pci();
            if (saved.htcRead && pci
                && !pci->write32(0, NodeRegisterLock::deviceOf(taly->cpu()), CorePStateTaly::NB_FUNCTION3,
                                 D18F3x64, saved.htc))
                logWarn << L"HTC (D18F3x64) not restored after the failed write of P1" << std::flush;
            return false;
        }
        if (p1Sequence)
            finishP1(taly->cpu(), saved);
    }
    return true;
}

// HTC off and the fused P1 kept, under the NB_CFG guard; a register that cannot be read is
// not written, and a fused P1 read while the fused view stayed closed is no reading of it.
CorePStateTableTaly::P1Sequence CorePStateTableTaly::prepareP1(const CPU* cpu) const
{
    P1Sequence saved;
    PCI* pci = m_accessor->pci();
    if (!pci)
        return saved;
    const uint8_t device = NodeRegisterLock::deviceOf(cpu);
    NbCfgBitGuard guard(*m_accessor, cpu);
    saved.htcRead = pci->read32(0, device, CorePStateTaly::NB_FUNCTION3, D18F3x64, saved.htc);
    if (!saved.htcRead)
        saved.htc = 0;
    else if (!pci->write32(0, device, CorePStateTaly::NB_FUNCTION3, D18F3x64, saved.htc & ~HTC_ENABLE))
        logWarn << L"HTC (D18F3x64) not switched off before the write of P1" << std::flush;
    saved.fusedRead = guard.isOpen()
                      && pci->readExt32(0, 0, device, CorePStateTaly::NB_FUNCTION4, D18F4x1E4, saved.fused);
    if (!saved.fusedRead)
        saved.fused = 0;
    guard.restore();
    return saved;
}

void CorePStateTableTaly::finishP1(const CPU* cpu, const P1Sequence& saved) const
{
    PCI* pci = m_accessor->pci();
    if (!pci)
        return;
    const uint8_t device = NodeRegisterLock::deviceOf(cpu);
    NbCfgBitGuard guard(*m_accessor, cpu);
    if (saved.fusedRead && !pci->writeExt32(0, 0, device, CorePStateTaly::NB_FUNCTION4, D18F4x1E4, saved.fused))
        logWarn << L"Fused P1 (D18F4x1E4) not written back after the write of P1" << std::flush;
    if (saved.htcRead && !pci->write32(0, device, CorePStateTaly::NB_FUNCTION3, D18F3x64, saved.htc))
        logWarn << L"HTC (D18F3x64) not restored after the write of P1" << std::flush;
    guard.restore();
}

bool CorePStateTableTaly::setPStateMaxVal(uint8_t value)
{
    const CPU* cpu = nodeCPU();
    return cpu && PStateMaxVal::write(m_accessor->pci(), NodeRegisterLock::deviceOf(cpu), value);
}

uint8_t CorePStateTableTaly::pstateMaxVal() const
{
    const CPU* cpu = nodeCPU();
    return cpu ? PStateMaxVal::read(m_accessor->pci(), NodeRegisterLock::deviceOf(cpu)) : 0;
}

void CorePStateTableTaly::readLimits(const CPU* cpu)
{
    const uint64_t status = readMsr(*m_accessor, cpu, MSR_C001_0071);
    m_hasFMaxWorkaround = false;
    m_p1DiffersFromFused = false;
    CPUID* cpuid = m_accessor->cpuid(cpu);
    if (cpuid) {
        CPUFeatures features(cpuid);
        if (modelQualifies(features.model(), features.stepping())) {
            const uint64_t nbCfg = readMsr(*m_accessor, cpu, MSR_C001_001F);
            if ((nbCfg >> NBCFG_FMAX_WORKAROUND_SHIFT) & 1u) {
                m_hasFMaxWorkaround = true;
                NbCfgBitGuard guard(*m_accessor, cpu);
                uint32_t fused = 0;
                PCI* pci = m_accessor->pci();
                if (!pci || !pci->readExt32(0, 0, NodeRegisterLock::deviceOf(cpu),
                                            CorePStateTaly::NB_FUNCTION4, D18F4x1E4, fused))
                    fused = 0;
                const uint64_t p1 = readMsr(*m_accessor, cpu, MSR_C001_0065);
                m_p1DiffersFromFused = ((p1 ^ fused) & COF_VID_FIELDS_MASK) != 0;
                guard.restore();
            }
        }
    }
    m_maxVid = static_cast<uint8_t>((status >> MAXVID_SHIFT) & VID_MASK);
    m_minVid = static_cast<uint8_t>((status >> MINVID_SHIFT) & VID_MASK);
    m_maxCpuCof = static_cast<uint8_t>((status >> MAXCPUCOF_SHIFT) & MAXCPUCOF_MASK);
}

void CorePStateTableTaly::add(CorePStateTaly* pstate)
{
    if (pstate)
        pstates.push_back(pstate);
}

const CPU* CorePStateTableTaly::nodeCPU() const
{
    if (!pstates.empty() && pstates.front() && !pstates.front()->cpus().empty())
        return pstates.front()->cpus().front();
    return nullptr;
}
