/*
 * Turns the two divider codes of a P-state into a frequency by dividing the main PLL frequency,
 * and compares P-states by the result. Each constructor first asks boostSupportedOn about the
 * machine and passes the answer to the shared base, which does the building.
 */
#include "pstates/CorePStatePirk.h"

#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

namespace {

constexpr uint8_t LAST_LINEAR_DIDLSD = 3;
constexpr uint8_t LAST_LINEAR_DIDMSD = 25;

} // namespace

CorePStatePirk::CorePStatePirk(const SystemAccessor& accessor, const CPU* cpu)
    : CorePStateSornPirk(accessor, cpu, boostSupportedOn(accessor))
{
}

CorePStatePirk::CorePStatePirk(const SystemAccessor& accessor, const CPU* cpu, const PSSEntry& entry,
                               bool includeDisabled)
    : CorePStateSornPirk(accessor, cpu, entry, includeDisabled, boostSupportedOn(accessor))
{
}

CorePStatePirk::CorePStatePirk(const SystemAccessor& accessor, const CPU* cpu, const XPSSEntry& entry,
                               bool includeDisabled)
    : CorePStateSornPirk(accessor, cpu, entry, includeDisabled, boostSupportedOn(accessor))
{
}

CorePStatePirk::CorePStatePirk(const SystemAccessor& accessor, const CPU* cpu, uint32_t msr,
                               bool includeDisabled)
    : CorePStateSornPirk(accessor, cpu, msr, includeDisabled, boostSupportedOn(accessor))
{
}

CorePStatePirk::CorePStatePirk(const SystemAccessor& accessor, const CPU* cpu, uint16_t offset,
                               bool includeDisabled)
    : CorePStateSornPirk(accessor, cpu, offset, includeDisabled, boostSupportedOn(accessor))
{
}

CorePStatePirk* CorePStatePirk::clone() const
{
    return new CorePStatePirk(*this);
}

double CorePStatePirk::coreDivisor(uint8_t didLsd, uint8_t didMsd)
{
    // Quarter steps apply only while both codes are in range: DIDMSD 3 with DIDLSD 2 gives 3 + 0.5
    // + 1 = 4.5.
    if (didLsd <= LAST_LINEAR_DIDLSD && didMsd <= LAST_LINEAR_DIDMSD)
        return didMsd + didLsd * 0.25 + 1.0;
    if (didLsd != 0)
        return 1.0;
    // DIDLSD is 0 and DIDMSD above 25 here; code 28 has no entry and falls to 1.
    switch (didMsd) {
    case 26:
        return 32.0;
    case 27:
        return 64.0;
    case 29:
        return 128.0;
    case 30:
        return 512.0;
    default:
        return 1.0;
    }
}

uint32_t CorePStatePirk::frequency() const
{
    // No divisor is below 1, so the division is safe from zero; the cast drops the fraction.
    return static_cast<uint32_t>(mainPllFrequency() / coreDivisor(didLsd(), didMsd()));
}

bool CorePStatePirk::operator==(const PState& other) const
{
    const CorePStatePirk* pirk = dynamic_cast<const CorePStatePirk*>(&other);
    return pirk && sameFields(*pirk);
}

bool CorePStatePirk::operator<(const PState& other) const
{
    const CorePStatePirk* pirk = dynamic_cast<const CorePStatePirk*>(&other);
    if (!pirk)
        return false;
    // At equal frequency the higher VID code sorts first.
    if (frequency() != pirk->frequency())
        return frequency() < pirk->frequency();
    return vid() > pirk->vid();
}

// Static because the constructors call it before the base is built. Without a topology, a CPU or a
// CPUID, boost counts as supported.
bool CorePStatePirk::boostSupportedOn(const SystemAccessor& accessor)
{
    const CPUTopology* topology = accessor.topology();
    if (!topology || topology->cpus().empty())
        return true;
    CPUID* cpuid = accessor.cpuid(topology->cpus().front());
    return !cpuid || CPUFeatures(cpuid).family() != CPUFeatures::Pirk2;
}
