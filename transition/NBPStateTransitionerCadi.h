#ifndef VANTREL_TRANSITION_NBPSTATETRANSITIONERCADI_H
#define VANTREL_TRANSITION_NBPSTATETRANSITIONERCADI_H

#include "transition/NBPStateTransitioner.h"

#include <cstdint>

class SystemAccessor;

// Cadi NB driver: the NB P-states of Cadi are never changed, so every request fails without
// touching a register; the current state is read from D18F5x174 of the holder's node.
class NBPStateTransitionerCadi : public NBPStateTransitioner
{
public:
    static constexpr uint32_t D18F5x174_FID_SHIFT = 3;
    static constexpr uint32_t D18F5x174_FID_MASK = 0x1F;
    static constexpr uint32_t D18F5x174_DID_BIT = 9;
    static constexpr uint32_t D18F5x174_VID_SHIFT = 12;
    static constexpr uint32_t D18F5x174_VID_MASK = 0x7F;
    static constexpr uint32_t D18F5x174_INDEX_SHIFT = 19;
    static constexpr uint32_t D18F5x174_INDEX_MASK = 3;

    explicit NBPStateTransitionerCadi(SystemAccessor* accessor);

    bool transition(const PState& target, bool noWait) override;
    // False for a state of another class and when the read fails; enable and flag stay.
    bool readCurrent(PState& holder) override;
    void refresh() override {}

private:
    SystemAccessor* m_accessor;
};

#endif
