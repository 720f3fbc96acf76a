/*
 * Turns firmware entries, or the FID and VID codes of one status register, into a CPU's list of
 * P-states. Each constructor runs readLimits first, because the codes and the brand offset it
 * stores feed the voltage and frequency getters and, in the third constructor, generate. Firmware
 * entries pass through tryBuild, and what fails there arrives in add as null and is dropped.
 * Generated P-states are made directly from a frequency and a shared voltage. The P-states in the
 * list belong to the table and are deleted with it.
 */
#include "pstates/CorePStateTableBrix.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/HTControl.h"
#include "lowlevel/HTDeviceList.h"
#include "lowlevel/HTInfo.h"
#include "lowlevel/MSR.h"
#include "lowlevel/Node.h"
#include "lowlevel/PSSEntry.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePStateBrix.h"
#include "pstates/CorePStateError.h"

namespace {

constexpr uint8_t FIRST_LOW_RANGE_VID = 32;
constexpr double BRAND_OFFSET = 0.1;
constexpr uint32_t BASE_FREQUENCY = 800;
constexpr uint32_t FID_STEP = 100;

template <class Entry>
CorePStateBrix* tryBuild(const SystemAccessor& accessor, const CPU* cpu, const Entry& entry)
{
    // Only CorePStateError counts as an entry that cannot be built; an exception of another type
    // leaves the constructor.
    try {
        return new CorePStateBrix(accessor, cpu, entry);
    } catch (const CorePStateError&) {
        return nullptr;
    }
}

} // namespace

CorePStateTableBrix::CorePStateTableBrix(const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<PSSEntry>& entries)
    : m_cpu(cpu)
{
    readLimits(accessor, cpu);
    source = Pss;
    for (const PSSEntry& entry : entries)
        add(tryBuild(accessor, cpu, entry));
}

CorePStateTableBrix::CorePStateTableBrix(const SystemAccessor& accessor, const CPU* cpu,
                                         const std::vector<XPSSEntry>& entries)
    : m_cpu(cpu)
{
    readLimits(accessor, cpu);
    source = Xpss;
    for (const XPSSEntry& entry : entries)
        add(tryBuild(accessor, cpu, entry));
}

CorePStateTableBrix::CorePStateTableBrix(const SystemAccessor& accessor, const CPU* cpu)
    : m_cpu(cpu)
{
    readLimits(accessor, cpu);
    source = Generated;
    generate(accessor, cpu);
}

CorePStateTableBrix::~CorePStateTableBrix()
{
    for (CorePState* pstate : pstates)
        delete pstate;
}

uint32_t CorePStateTableBrix::maxFrequency() const
{
    // Code 12 gives 2000 MHz and code 41, the last one accepted, 4900 MHz. The 0 for higher codes
    // means "no maximum named", and generate tests for it.
    return m_maxFid < FID_LIMIT ? BASE_FREQUENCY + FID_STEP * m_maxFid : 0;
}

double CorePStateTableBrix::maxVoltage() const
{
    return tableVoltage(m_maxVid);
}

double CorePStateTableBrix::minVoltage() const
{
    return tableVoltage(m_minVid);
}

bool CorePStateTableBrix::writeToHardware(Source)
{
    return false;
}

uint32_t CorePStateTableBrix::startFrequency() const
{
    return BASE_FREQUENCY + FID_STEP * m_startFid;
}

double CorePStateTableBrix::startVoltage() const
{
    return tableVoltage(m_startVid);
}

double CorePStateTableBrix::tableVoltage(uint8_t vid) const
{
    // The brand offset applies below code 32 only: code 10 is 1.30 V, or 1.20 V with the offset,
    // while code 40 is 0.6625 V either way.
    if (vid >= FIRST_LOW_RANGE_VID)
        return 0.7625 - 0.0125 * (vid - FIRST_LOW_RANGE_VID);
    const double volts = 1.55 - 0.025 * vid;
    return m_brandVoltageOffset ? volts - BRAND_OFFSET : volts;
}

// A failed read of the status register leaves every limit 0 (an 800 MHz maximum, 1.55 V), and
// limitsRead() false.
void CorePStateTableBrix::readLimits(const SystemAccessor& accessor, const CPU* cpu)
{
    // Without a CPUID reader the revision stays -1, which selects the five-bit VID fields below.
    int revision = -1;
    if (CPUID* cpuid = cpu ? accessor.cpuid(cpu) : nullptr) {
        CPUFeatures features(cpuid);
        int brandId = 0;
        // The revision is read in a statement of its own so that its failure cannot short-circuit
        // the brand id read.
        const bool revisionRead = features.readRevision(revision);
        m_identificationRead = features.readBrandId(brandId) && revisionRead;
        m_brandVoltageOffset = CorePStateBrix::hasBrandVoltageOffset(brandId);
    }
    MSR* msr = cpu ? accessor.msr(cpu) : nullptr;
    uint32_t high = 0;
    uint32_t low = 0;
    m_limitsRead = msr && msr->read(MSR_C001_0042, high, low, 0, 0, false);
    // Both halves are cleared so that the limits do not depend on what a failed read left in them.
    if (!m_limitsRead)
        high = low = 0;
    const uint64_t status = (static_cast<uint64_t>(high) << 32) | low;
    const bool sixBit = revision >= CorePStateBrix::SIX_BIT_VID_REVISION;
    const uint64_t vidMask = sixBit ? VID6_MASK : VID5_MASK;
    m_maxFid = static_cast<uint8_t>((status >> MAX_FID_SHIFT) & FID_MASK);
    m_startFid = static_cast<uint8_t>((status >> START_FID_SHIFT) & FID_MASK);
    m_startVid = static_cast<uint8_t>((status >> START_VID_SHIFT) & vidMask);
    m_maxVid = static_cast<uint8_t>((status >> MAX_VID_SHIFT) & vidMask);
    // From revision 5 on this limit does not come from the register, so it is 63 (0.375 V) even
    // when status is 0.
    m_minVid = sixBit ? SIX_BIT_MIN_VID : static_cast<uint8_t>((status >> MIN_VID_SHIFT) & VID5_MASK);
}

// Stepped P-states from the maximum down, 200 MHz apart, while they stay at least 800 MHz
// above the link frequency L; then one at L itself. Nothing goes below 800 MHz (FID 0): a
// link without a frequency counts as 0 and gets no link P-state.
void CorePStateTableBrix::generate(const SystemAccessor& accessor, const CPU* cpu)
{
    PCI* pci = accessor.pci();
    int64_t link = 0;
    if (pci && cpu && cpu->node) {
        HTDeviceList devices(pci);
        HTControl control(pci);
        HTInfo info(&devices, &control);
        const uint32_t frequency = info.maxLinkFrequency(cpu->node->id);
        link = frequency == HTInfo::NO_FREQUENCY ? 0 : frequency;
    }
    int revision = -1;
    if (CPUID* cpuid = accessor.cpuid(cpu))
        revision = CPUFeatures(cpuid).revision();
    // All generated P-states share this one code: a maxVid of 10 gives code 12.
    const uint8_t vid = static_cast<uint8_t>(m_maxVid + GENERATED_VID_OFFSET);
    double voltage = CorePStateBrix::vidVoltage(vid, revision, false);
    if (m_brandVoltageOffset)
        voltage -= BRAND_OFFSET;
    // A maximum code of 42 or more names no frequency, so the steps then begin at the start
    // frequency.
    int64_t f = maxFrequency();
    if (f == 0)
        f = startFrequency();
    int steps = 0;
    // With a maximum of 2000 and a link of 1000 MHz, 2000 and 1800 pass, and 1600 ends the loop.
    // From 3000 MHz the count ends it after six steps, at 2000.
    while (f >= link + static_cast<int64_t>(BASE_FREQUENCY) && steps < GENERATED_STEPS) {
        add(new CorePStateBrix(accessor, cpu, static_cast<uint32_t>(f), voltage));
        f -= GENERATED_STEP_MHZ;
        ++steps;
    }
    // In both examples the link P-state at 1000 MHz follows. It is left out when the starting
    // frequency was already below the link's.
    if (f >= link && link >= static_cast<int64_t>(MIN_FREQUENCY))
        add(new CorePStateBrix(accessor, cpu, static_cast<uint32_t>(link), voltage));
}

void CorePStateTableBrix::add(CorePStateBrix* pstate)
{
    if (pstate)
        pstates.push_back(pstate);
}
