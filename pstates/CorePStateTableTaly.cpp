/*
 * Builds the P-state table of one CPU from firmware entries or from registers, and writes its rows
 * back to the P-state MSRs. The constructors pass their input to the base class's loaders, and the
 * overrides create, recognise and write rows of type CorePStateTaly. readLimits sets two flags,
 * and writePState uses the second to choose between a plain write and a longer sequence for index
 * 1. In that sequence prepareP1 saves two northbridge registers, the MSR is written, and finishP1
 * puts the saved values back, so the three steps must stay in this order.
 */
#include "pstates/CorePStateTableTaly.h"

#include "app/LogStream.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTaly.h"
#include "pstates/NbCfgBitGuard.h"
#include "pstates/NodeRegisterLock.h"
#include "pstates/RegisterFields.h"

namespace {

constexpr int FMAX_FIRST_MODEL = 3;
constexpr int FMAX_LAST_STEPPED_MODEL = 4;
constexpr int FMAX_FIRST_STEPPING = 1;
constexpr int P1_INDEX = 1;

} // namespace

CorePStateTableTaly::CorePStateTableTaly(const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<PSSEntry>& entries, bool includeDisabled)
    : CorePStateTableBase(accessor, cpu)
{
    // Loading belongs in this constructor's body: during base construction a virtual call would
    // not yet reach the overrides of this class.
    loadEntries(entries, includeDisabled);
}

CorePStateTableTaly::CorePStateTableTaly(const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<XPSSEntry>& entries, bool includeDisabled)
    : CorePStateTableBase(accessor, cpu)
{
    loadEntries(entries, includeDisabled);
}

CorePStateTableTaly::CorePStateTableTaly(const SystemAccessor& accessor, const CPU* cpu,
                                         Source from, bool includeDisabled)
    : CorePStateTableBase(accessor, cpu)
{
    loadRegisters(from, includeDisabled);
}

CorePState* CorePStateTableTaly::makePState(const Origin& origin, bool includeDisabled) const
{
    return make<CorePStateTaly>(origin, includeDisabled);
}

uint32_t CorePStateTableTaly::maxFrequency() const
{
    // Same scale as an undivided P-state clock, 100 * (code + 8): a maximum of 24 gives 3200, and
    // 0 gives 800 rather than 0.
    return 100u * m_maxCpuCof + 800u;
}

double CorePStateTableTaly::vidVoltage(uint8_t vid) const
{
    return RegisterFields::vidVoltage(vid);
}

bool CorePStateTableTaly::modelQualifies(int model, int stepping)
{
    // Models 3 and 4 depend on the stepping: model 4 stepping 0 fails, while model 5 stepping 0
    // passes below. Models under 3 fall through and fail there.
    if (model == FMAX_FIRST_MODEL || model == FMAX_LAST_STEPPED_MODEL)
        return stepping >= FMAX_FIRST_STEPPING;
    return model > FMAX_LAST_STEPPED_MODEL;
}

bool CorePStateTableTaly::ownsPState(const CorePState* pstate) const
{
    // writePState casts its argument without a check, so only rows that pass this test may reach
    // it. A null pointer gives false.
    return dynamic_cast<const CorePStateTaly*>(pstate) != nullptr;
}

bool CorePStateTableTaly::writePState(const CorePState& pstate)
{
    const CorePStateTaly& taly = static_cast<const CorePStateTaly&>(pstate);
    const int i = taly.hardwareIndex();
    // Both conditions are needed: every other index, and index 1 when it matches its fused value,
    // takes the plain write with saved left at its defaults.
    const bool p1Sequence = m_p1DiffersFromFused && i == P1_INDEX;
    P1Sequence saved;
    if (p1Sequence)
        saved = prepareP1(taly.cpu());
    if (!taly.writeToMsr(*m_accessor, MSR_C001_0064 + static_cast<uint32_t>(i))) {
        PCI* pci = m_accessor->pci();
        // Only HTC has to be put back here, as prepareP1 reads the fused register but does not
        // change it. On the plain path htcRead is false and this is skipped.
        if (saved.htcRead && pci
            && !pci->write32(0, NodeRegisterLock::deviceOf(taly.cpu()), CorePStateTaly::NB_FUNCTION3, D18F3x64,
                             saved.htc))
            logWarn << L"HTC (D18F3x64) not restored after the failed write of P1" << std::flush;
        return false;
    }
    if (p1Sequence)
        finishP1(taly.cpu(), saved);
    return true;
}

// HTC off and the fused P1 kept, under the NB_CFG guard; a register that cannot be read is
// not written, and a fused P1 read while the fused view stayed closed is no reading of it.
CorePStateTableTaly::P1Sequence CorePStateTableTaly::prepareP1(const CPU* cpu) const
{
    P1Sequence saved;
    PCI* pci = m_accessor->pci();
    // Without PCI access both read flags stay false, so finishP1 has nothing to write back.
    if (!pci)
        return saved;
    const uint8_t device = NodeRegisterLock::deviceOf(cpu);
    NbCfgBitGuard guard(*m_accessor, cpu);
    // The whole register is kept with its original enable bit, so writing it back later leaves HTC
    // on or off as it was found.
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
    // The fused value goes back before HTC does. A failure is only logged, so that the HTC write
    // below still runs.
    if (saved.fusedRead && !pci->writeExt32(0, 0, device, CorePStateTaly::NB_FUNCTION4, D18F4x1E4, saved.fused))
        logWarn << L"Fused P1 (D18F4x1E4) not written back after the write of P1" << std::flush;
    if (saved.htcRead && !pci->write32(0, device, CorePStateTaly::NB_FUNCTION3, D18F3x64, saved.htc))
        logWarn << L"HTC (D18F3x64) not restored after the write of P1" << std::flush;
    guard.restore();
}

void CorePStateTableTaly::readLimits()
{
    const CPU* cpu = m_cpu;
    const uint64_t status = readCofVidStatus();
    // Cleared first, so that a repeated call or a missing CPUID leaves no stale flag behind.
    m_hasFMaxWorkaround = false;
    m_p1DiffersFromFused = false;
    CPUID* cpuid = m_accessor->cpuid(cpu);
    if (cpuid) {
        CPUFeatures features(cpuid);
        if (modelQualifies(features.model(), features.stepping())) {
            const uint64_t nbCfg = RegisterFields::readMsr(*m_accessor, cpu, MSR_C001_001F);
            if ((nbCfg >> NBCFG_FMAX_WORKAROUND_SHIFT) & 1u) {
                m_hasFMaxWorkaround = true;
                NbCfgBitGuard guard(*m_accessor, cpu);
                uint32_t fused = 0;
                PCI* pci = m_accessor->pci();
                // A fused value that cannot be read counts as 0, so a P1 with any FID, DID or VID
                // bit set is then taken as different.
                if (!pci || !pci->readExt32(0, 0, NodeRegisterLock::deviceOf(cpu),
                                            CorePStateTaly::NB_FUNCTION4, D18F4x1E4, fused))
                    fused = 0;
                const uint64_t p1 = RegisterFields::readMsr(*m_accessor, cpu, MSR_C001_0065);
                // XOR leaves a 1 wherever the two disagree, and the mask drops all but the low 16
                // bits. Low halves 2810h and 2811h give 1, so they differ; a difference in the
                // enable bit alone does not count.
                m_p1DiffersFromFused = ((p1 ^ fused) & COF_VID_FIELDS_MASK) != 0;
                guard.restore();
            }
        }
    }
    storeLimits(status);
}
