#ifndef VANTREL_TRANSITION_NBPSTATETRANSITIONERMURE_H
#define VANTREL_TRANSITION_NBPSTATETRANSITIONERMURE_H

#include "features/PCIAccess.h"
#include "transition/NBPStateTransitioner.h"

class SystemAccessor;

// Mure NB driver (device 18h): D18F5x170 selects which of its two active NB P-states is in
// force (bit 14 set: the high index [7:6], clear: the low index [4:3]); D18F5x174 reports the
// current one.
class NBPStateTransitionerMure : public NBPStateTransitioner
{
public:
    static constexpr uint32_t D18F5x170_LOW_INDEX_SHIFT = 3;
    static constexpr uint32_t D18F5x170_HIGH_INDEX_SHIFT = 6;
    static constexpr uint32_t D18F5x170_INDEX_MASK = 3;
    static constexpr uint32_t D18F5x170_SWITCH_HIGH_BIT = 14;
    // Cleared with the switch bit when the low index is asked for: bits 13 and 11:9.
    static constexpr uint32_t D18F5x170_LOW_CLEAR_MASK = (1u << 14) | (1u << 13) | (7u << 9);
    static constexpr uint32_t D18F5x174_FID_SHIFT = 3;
    static constexpr uint32_t D18F5x174_FID_MASK = 0x3F;
    static constexpr uint32_t D18F5x174_DID_BIT = 9;
    static constexpr uint32_t D18F5x174_VID_SHIFT = 12;
    static constexpr uint32_t D18F5x174_VID_MASK = 0x7F;
    static constexpr uint32_t D18F5x174_INDEX_SHIFT = 19;
    static constexpr uint32_t D18F5x174_INDEX_MASK = 3;
    static constexpr uint32_t D18F5x174_VID_LOW_BIT = 23;
    static constexpr int STATUS_READS = 1024;

    explicit NBPStateTransitionerMure(SystemAccessor* accessor);

    // False for a state of another class, for an index that is neither active index
    // (nothing written) and when the request could not be written.
    bool transition(const PState& target, bool noWait) override;
    bool readCurrent(PState& holder) override;
    void refresh() override {}

private:
    bool request(uint8_t index);
    bool confirm(uint8_t index);

    SystemAccessor* m_accessor;
    PCIAccess m_access;
};

#endif
