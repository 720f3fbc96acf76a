#ifndef VANTREL_TRANSITION_PSTATEORDER_H
#define VANTREL_TRANSITION_PSTATEORDER_H

#include <cstdint>

class PState;

// Orders P-states by one of four sort modes (the general/sorting setting):
// 0 "Highest-to-lowest Frequency", 1 "Lowest-to-highest Frequency",
// 2 "Highest-to-lowest Voltage", 3 "Lowest-to-highest Voltage". Ties pass to the voltage
// (or frequency), then the NB frequency and NB voltage. Any other mode puts nothing
// before anything, so every P-state is equivalent.
class PStateOrder
{
public:
    explicit PStateOrder(int mode = 0);

    bool operator()(const PState* a, const PState* b) const;
    int mode() const { return m_mode; }

    // Volts times 10000, truncated toward zero.
    static uint32_t voltageKey(double volts);

private:
    int m_mode;
};

#endif
