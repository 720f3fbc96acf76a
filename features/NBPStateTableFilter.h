#ifndef VANTREL_FEATURES_NBPSTATETABLEFILTER_H
#define VANTREL_FEATURES_NBPSTATETABLEFILTER_H

#include <cstdint>
#include <vector>

class SystemAccessor;
class Node;

// Which of a node's four NB P-state registers (D18F5x160 + 4 * i) a Cadi or Mure table holds:
// mode 0 the two active states (D18F5x170 bits 4:3 and 7:6), mode 1 the enabled ones
// (bit 0 of the state's register), mode 2 all four; any other mode none.
class NBPStateTableFilter
{
public:
    enum Mode { Active = 0, Enabled = 1, All = 2 };

    static constexpr uint32_t D18F5x170_LOW_INDEX_SHIFT = 3;
    static constexpr uint32_t D18F5x170_HIGH_INDEX_SHIFT = 6;
    static constexpr uint32_t INDEX_MASK = 3;

    // The indexes to keep, in index order; the registers are read at the node's device.
    static std::vector<uint8_t> indexes(SystemAccessor* accessor, const Node* node, int mode);
};

#endif
