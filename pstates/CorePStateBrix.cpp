/*
 * Turns a firmware entry, or a wanted frequency and voltage, into the FID/VID pair of an operating
 * point, and the pair back into MHz and volts. Each constructor but the copy runs initialise
 * first, because the revision and brand offset found there decide where decode looks for the VID
 * and which scale vidVoltage applies. Frequency and voltage are not stored: they are computed from
 * the two codes on each call, so a changed code shows at once.
 */
#include "pstates/CorePStateBrix.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/Node.h"
#include "lowlevel/PSSEntry.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePStateError.h"

#include <algorithm>

namespace {

constexpr size_t XPSS_WORD_SIZE = 4;
constexpr uint8_t FIRST_LOW_RANGE_VID = 32;
constexpr double BRAND_OFFSET = 0.1;
constexpr int BASE_FREQUENCY = 800;
constexpr int FID_STEP = 100;
// The brand identifiers of processors whose every VID is 0.1 V lower.
constexpr int BRAND_OFFSET_IDS[] = {9, 10, 30, 35};

// The integer part of a code computed from a voltage, kept within 0..limit.
uint8_t clampCode(double code, uint8_t limit)
{
    // The negated test also catches NaN, which would pass a plain "code <= 0.0" and reach the
    // cast, where its conversion is undefined.
    if (!(code > 0.0))
        return 0;
    return code >= limit ? limit : static_cast<uint8_t>(code);
}

} // namespace

CorePStateBrix::CorePStateBrix(const SystemAccessor& accessor, const CPU* cpu)
{
    initialise(accessor, cpu);
}

CorePStateBrix::CorePStateBrix(const SystemAccessor& accessor, const CPU* cpu, const PSSEntry& entry)
{
    initialise(accessor, cpu);
    m_pssEntry.reset(new PSSEntry(entry));
    decode(entry.Control, entry.Status);
}

CorePStateBrix::CorePStateBrix(const SystemAccessor& accessor, const CPU* cpu, const XPSSEntry& entry)
{
    initialise(accessor, cpu);
    m_xpssEntry.reset(new XPSSEntry(entry));
    // decode takes fixed bit positions from 32-bit words, so both sizes are checked before the
    // bytes are joined.
    if (entry.Control.size() != XPSS_WORD_SIZE || entry.Status.size() != XPSS_WORD_SIZE)
        throw CorePStateError("XPSS Package control word size incorrect (must be 32 bits).");
    decode(static_cast<uint32_t>(XPSSEntry::littleEndianValue(entry.Control)),
           static_cast<uint32_t>(XPSSEntry::littleEndianValue(entry.Status)));
}

// The constants of the VID formula are single precision; the added 0.1 rounds a voltage
// that lies on a code to that code.
CorePStateBrix::CorePStateBrix(const SystemAccessor& accessor, const CPU* cpu, uint32_t frequency,
                               double voltage)
{
    initialise(accessor, cpu);
    // Signed arithmetic keeps a frequency below 800 negative, so it clamps to 0. The division
    // drops the remainder: 2250 MHz gives code 14, which reads back as 2200 MHz.
    const int64_t fid = (static_cast<int64_t>(frequency) - BASE_FREQUENCY) / FID_STEP;
    m_fid = static_cast<uint8_t>(std::clamp<int64_t>(fid, 0, MAX_FID));
    double v = voltage;
    // vidVoltage takes the offset off again, so it is added here to make the reported voltage
    // match the requested one.
    if (m_brandVoltageOffset)
        v += BRAND_OFFSET;
    // Code 31 is 0.775 V, where the finer scale takes over. From revision 5 on, 0.75 V gives 1 +
    // 0.1 + 32, so code 33; 1.30 V gives 10 + 0.1, so code 10.
    if (m_revision >= SIX_BIT_VID_REVISION && v < 0.775f)
        m_vid = clampCode((0.7625f - v) / 0.0125f + 0.1f + 32, MAX_VID_6BIT);
    else
        m_vid = clampCode((1.55f - v) / 0.025f + 0.1f,
                          m_revision >= SIX_BIT_VID_REVISION ? MAX_VID_6BIT : MAX_VID_5BIT);
}

CorePStateBrix::CorePStateBrix(const CorePStateBrix& other)
    : CorePState(other),
      m_cpu(other.m_cpu),
      m_revision(other.m_revision),
      m_fid(other.m_fid),
      m_vid(other.m_vid),
      m_timings(other.m_timings),
      m_cpus(other.m_cpus),
      m_pssEntry(other.m_pssEntry ? new PSSEntry(*other.m_pssEntry) : nullptr),
      m_xpssEntry(other.m_xpssEntry ? new XPSSEntry(*other.m_xpssEntry) : nullptr),
      m_brandVoltageOffset(other.m_brandVoltageOffset)
{
    // The copy takes the node's CPU list as it is now, which may differ from the list in other;
    // without a node the copied list stays.
    if (m_cpu && m_cpu->node)
        m_cpus.assign(m_cpu->node->cpus.begin(), m_cpu->node->cpus.end());
}

CorePStateBrix& CorePStateBrix::operator=(const CorePStateBrix& other)
{
    if (this != &other) {
        CorePStateBrix copy(other);
        m_cpu = copy.m_cpu;
        m_revision = copy.m_revision;
        m_fid = copy.m_fid;
        m_vid = copy.m_vid;
        m_timings = copy.m_timings;
        m_cpus.swap(copy.m_cpus);
        m_pssEntry.swap(copy.m_pssEntry);
        m_xpssEntry.swap(copy.m_xpssEntry);
        m_brandVoltageOffset = copy.m_brandVoltageOffset;
    }
    return *this;
}

CorePStateBrix::~CorePStateBrix() = default;

CorePStateBrix* CorePStateBrix::clone() const
{
    return new CorePStateBrix(*this);
}

uint32_t CorePStateBrix::frequency() const
{
    return BASE_FREQUENCY + FID_STEP * static_cast<uint32_t>(m_fid);
}

double CorePStateBrix::voltage() const
{
    return vidVoltage(m_vid, m_revision, m_brandVoltageOffset);
}

double CorePStateBrix::vidVoltage(uint8_t vid, int revision, bool brandVoltageOffset)
{
    double volts;
    // The scales join without a gap: code 31 gives 0.775 V, code 32 gives 0.7625 V. The initial
    // revision of -1 selects the 25 mV scale.
    if (revision < SIX_BIT_VID_REVISION || vid < FIRST_LOW_RANGE_VID)
        volts = 1.55 - 0.025 * vid;
    else
        volts = 0.7625 - 0.0125 * (vid - FIRST_LOW_RANGE_VID);
    return brandVoltageOffset ? volts - BRAND_OFFSET : volts;
}

bool CorePStateBrix::hasBrandVoltageOffset(int brandId)
{
    return std::find(std::begin(BRAND_OFFSET_IDS), std::end(BRAND_OFFSET_IDS), brandId)
           != std::end(BRAND_OFFSET_IDS);
}

bool CorePStateBrix::operator==(const PState& other) const
{
    const CorePStateBrix* brix = dynamic_cast<const CorePStateBrix*>(&other);
    if (!brix)
        return false;
    if (!m_cpu || !brix->m_cpu || m_cpu->apicId != brix->m_cpu->apicId)
        return false;
    return m_fid == brix->m_fid && m_vid == brix->m_vid;
}

// By FID; at equal FID the larger VID code (the lower voltage) first.
bool CorePStateBrix::operator<(const PState& other) const
{
    // A P-state of another class is neither less nor greater. Unlike equality, the order does not
    // look at the CPU.
    const CorePStateBrix* brix = dynamic_cast<const CorePStateBrix*>(&other);
    if (!brix)
        return false;
    if (m_fid != brix->m_fid)
        return m_fid < brix->m_fid;
    return m_vid > brix->m_vid;
}

void CorePStateBrix::initialise(const SystemAccessor& accessor, const CPU* cpu)
{
    m_cpu = cpu;
    // Without a node the list holds cpu alone, even when it is null; code that walks cpus() must
    // test the elements.
    if (cpu && cpu->node)
        m_cpus.assign(cpu->node->cpus.begin(), cpu->node->cpus.end());
    else
        m_cpus.assign(1, cpu);
    CPUID* cpuid = cpu ? accessor.cpuid(cpu) : nullptr;
    // Leaves revision -1 and no brand offset, so decode takes the 5-bit VID from Control.
    if (!cpuid)
        return;
    CPUFeatures features(cpuid);
    m_revision = features.revision();
    m_brandVoltageOffset = hasBrandVoltageOffset(features.brandId());
}

void CorePStateBrix::decode(uint32_t control, uint32_t status)
{
    m_fid = static_cast<uint8_t>(control & FID_MASK);
    // Control has room for 5 VID bits only, so bit 27 points to Status for the 6-bit code. At
    // revision 5, Control 0x0800000E with Status 0x84E gives FID 14 and VID 33; if a condition
    // fails, the Control field is used.
    const bool vidInStatus = m_revision >= SIX_BIT_VID_REVISION
                             && ((control >> VID_IN_STATUS_SHIFT) & 1u) && status < STATUS_VID_LIMIT;
    if (vidInStatus)
        m_vid = static_cast<uint8_t>((status >> STATUS_VID_SHIFT) & STATUS_VID_MASK);
    else
        m_vid = static_cast<uint8_t>((control >> CONTROL_VID_SHIFT) & CONTROL_VID_MASK);
    m_timings.isochronusReliefTime = static_cast<int>((control >> ISOCHRONOUS_RELIEF_SHIFT) & ISOCHRONOUS_RELIEF_MASK);
    m_timings.rampVoltOffset = static_cast<int>((control >> RAMP_VOLT_OFFSET_SHIFT) & RAMP_VOLT_OFFSET_MASK);
    // A field of 5 becomes a count of 1000.
    m_timings.stopGrantTimeoutCount
        = static_cast<int>((control >> STOP_GRANT_SHIFT) & STOP_GRANT_MASK) * STOP_GRANT_UNIT;
    m_timings.maxVoltageStep = static_cast<int>((control >> MAX_VOLTAGE_STEP_SHIFT) & MAX_VOLTAGE_STEP_MASK);
    m_timings.voltStabilizationTime
        = static_cast<int>((control >> VOLT_STABILIZATION_SHIFT) & VOLT_STABILIZATION_MASK);
    m_timings.writeToPort80 = false;
}
