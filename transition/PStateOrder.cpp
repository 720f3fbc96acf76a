/*
 * Reduces two P-states to integer keys and compares them key by key until one differs, which gives
 * a std::set both its order and its idea of equality.
 */
#include "transition/PStateOrder.h"

#include "pstates/CorePState.h"

namespace {

// The four values that take part in ordering and matching.
struct OrderKeys
{
    uint32_t frequency;
    uint32_t voltage;
    int32_t nbFrequency;
    uint32_t nbVoltage;
};

OrderKeys keysOf(const PState* p)
{
    // P-states that are not core P-states keep zero NB keys, so two of them tie on both NB steps.
    OrderKeys keys{p->frequency(), PStateOrder::voltageKey(p->voltage()), 0, 0};
    if (const CorePState* core = dynamic_cast<const CorePState*>(p)) {
        keys.nbFrequency = static_cast<int32_t>(core->nbFrequency());
        keys.nbVoltage = PStateOrder::voltageKey(core->nbVoltage());
    }
    return keys;
}

// -1 when a sorts first, 1 when b does, 0 when they tie; "higher first" when descending.
template <typename T>
int compareStep(T a, T b, bool descending)
{
    if (a == b)
        return 0;
    bool aFirst = descending ? a > b : a < b;
    return aFirst ? -1 : 1;
}

} // namespace

PStateOrder::PStateOrder(int mode)
    : m_mode(mode)
{
}

uint32_t PStateOrder::voltageKey(double volts)
{
    // 1.25 and 1.25004 both become 12500 and so count as the same voltage.
    return static_cast<uint32_t>(static_cast<int64_t>(volts * 10000.0));
}

bool PStateOrder::operator()(const PState* a, const PState* b) const
{
    if (m_mode < 0 || m_mode > 3)
        return false;
    const OrderKeys ka = keysOf(a);
    const OrderKeys kb = keysOf(b);
    const bool descending = (m_mode == 0 || m_mode == 2);
    const bool frequencyFirst = (m_mode == 0 || m_mode == 1);
    int steps[4];
    // In mode 0, 3000 at 1.25 V sorts before 3000 at 1.0 V: the frequencies tie and key 12500
    // beats 10000. Mode 3 puts the second one first.
    if (frequencyFirst) {
        steps[0] = compareStep(ka.frequency, kb.frequency, descending);
        steps[1] = compareStep(ka.voltage, kb.voltage, descending);
        steps[2] = compareStep(ka.nbFrequency, kb.nbFrequency, descending);
        steps[3] = compareStep(ka.nbVoltage, kb.nbVoltage, descending);
    } else {
        steps[0] = compareStep(ka.voltage, kb.voltage, descending);
        steps[1] = compareStep(ka.frequency, kb.frequency, descending);
        steps[2] = compareStep(ka.nbVoltage, kb.nbVoltage, descending);
        steps[3] = compareStep(ka.nbFrequency, kb.nbFrequency, descending);
    }
    for (int step : steps) {
        if (step != 0)
            return step < 0;
    }
    // A full tie must give false in both directions, as std::set requires of its comparison.
    return false;
}
