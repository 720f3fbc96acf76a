#ifndef VANTREL_FEATURES_MEMORYPSTATEMURE_H
#define VANTREL_FEATURES_MEMORYPSTATEMURE_H

#include "features/MemoryPState.h"

class SystemAccessor;

// A memory P-state of Mure, read from the first node (bus 0, device 18h): M0's MemClkFreq
// code is D18F2x94[4:0], M1's D18F2x2E0[28:24]. A code that could not be read is 0, which
// has no clock, so a failed read never looks like a valid state.
class MemoryPStateMure : public MemoryPState
{
public:
    static constexpr uint32_t D18F2x94_MEMCLK_MASK = 0x1F;
    static constexpr uint32_t D18F2x2E0_M1_MEMCLK_SHIFT = 24;
    static constexpr uint32_t D18F2x2E0_M1_MEMCLK_MASK = 0x1F;
    static constexpr uint32_t D18F2x2E0_M1_CURRENT_BIT = 0;
    static constexpr uint32_t D18F3xE8_MEMORY_PSTATES_BIT = 24;
    static constexpr uint8_t BLANK_INDEX = 255;
    static constexpr uint8_t BLANK_CODE = 255;

    // Reads state M<index> (0: M0, any other: M1).
    MemoryPStateMure(SystemAccessor* accessor, uint8_t index);
    // The blank holder of the first node.
    explicit MemoryPStateMure(SystemAccessor* accessor);

    MemoryPStateMure* clone() const override;
    std::string name() const override;
    uint32_t frequency() const override;
    double voltage() const override { return 0.0; }
    // Same index and code; nodes are not compared.
    bool operator==(const PState& other) const override;
    bool operator<(const PState& other) const override;
    uint8_t index() const override { return m_index; }
    const Node* node() const override { return m_node; }

    uint8_t code() const { return m_code; }
    void setIndex(uint8_t index) { m_index = index; }
    void setCode(uint8_t code) { m_code = code; }

    // The memory clock in MHz of a MemClkFreq code; 0 for a code without one.
    static uint32_t memClkFrequency(unsigned code);
    // Whether the machine has memory P-states (D18F3xE8[24]); false when it cannot be read.
    static bool present(SystemAccessor* accessor);

private:
    const Node* m_node;
    uint8_t m_index;
    uint8_t m_code;
};

#endif
