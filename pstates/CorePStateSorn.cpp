/*
 * Computes a P-state's frequency from its FID, the node's FID offset and a divisor looked up by
 * DID, and orders P-states by it. The constructors leave the building to the shared base and pass
 * true for boost support, where the Pirk class has to work it out per machine.
 */
#include "pstates/CorePStateSorn.h"

namespace {

constexpr uint32_t FID_OFFSET = 16;
constexpr uint32_t FID_OFFSET_32 = 32;

} // namespace

CorePStateSorn::CorePStateSorn(const SystemAccessor& accessor, const CPU* cpu)
    : CorePStateSornPirk(accessor, cpu, true)
{
}

CorePStateSorn::CorePStateSorn(const SystemAccessor& accessor, const CPU* cpu, const PSSEntry& entry,
                               bool includeDisabled)
    : CorePStateSornPirk(accessor, cpu, entry, includeDisabled, true)
{
}

CorePStateSorn::CorePStateSorn(const SystemAccessor& accessor, const CPU* cpu, const XPSSEntry& entry,
                               bool includeDisabled)
    : CorePStateSornPirk(accessor, cpu, entry, includeDisabled, true)
{
}

CorePStateSorn::CorePStateSorn(const SystemAccessor& accessor, const CPU* cpu, uint32_t msr,
                               bool includeDisabled)
    : CorePStateSornPirk(accessor, cpu, msr, includeDisabled, true)
{
}

CorePStateSorn::CorePStateSorn(const SystemAccessor& accessor, const CPU* cpu, uint16_t offset,
                               bool includeDisabled)
    : CorePStateSornPirk(accessor, cpu, offset, includeDisabled, true)
{
}

CorePStateSorn* CorePStateSorn::clone() const
{
    return new CorePStateSorn(*this);
}

double CorePStateSorn::coreDivisor(uint8_t did)
{
    // The index is the DID code, so the order of entries matters; 0 marks a code without a
    // divisor, and codes past the table get the same answer.
    static const double divisors[] = {1, 1.5, 2, 3, 4, 6, 8, 12, 16, 0, 0, 0, 0, 0, 16, 0};
    return did < sizeof divisors / sizeof divisors[0] ? divisors[did] : 0.0;
}

uint32_t CorePStateSorn::frequency() const
{
    // DID codes without a divisor have no frequency.
    const double divisor = coreDivisor(did());
    if (divisor <= 0.0)
        return 0;
    const uint32_t offset = m_fidOffset32 ? FID_OFFSET_32 : FID_OFFSET;
    // In steps of 100 MHz: FID 0 with offset 16 and DID 1 gives 16 / 1.5 * 100 = 1066.67, cut to
    // 1066.
    return static_cast<uint32_t>((fid() + offset) / divisor * 100.0);
}

bool CorePStateSorn::operator==(const PState& other) const
{
    const CorePStateSorn* sorn = dynamic_cast<const CorePStateSorn*>(&other);
    return sorn && sameFields(*sorn);
}

bool CorePStateSorn::operator<(const PState& other) const
{
    const CorePStateSorn* sorn = dynamic_cast<const CorePStateSorn*>(&other);
    // A P-state of another class is never ordered before or after this one from here.
    if (!sorn)
        return false;
    if (frequency() != sorn->frequency())
        return frequency() < sorn->frequency();
    // A tie in frequency puts the higher VID code first.
    return vid() > sorn->vid();
}
