#ifndef VANTREL_FEATURES_NBPSTATETABLESORNPIRK_H
#define VANTREL_FEATURES_NBPSTATETABLESORNPIRK_H

#include "features/NBPStateTable.h"

#include <cstdint>

class SystemAccessor;
class Node;

// NBP0 and NBP1 of the first node, or nothing when D18F6x90 bit 31 says the processor has
// no NB P-states.
class NBPStateTableSornPirk : public NBPStateTable
{
public:
    static constexpr uint32_t D18F6x90_NB_PSTATES_BIT = 31;

    NBPStateTableSornPirk(SystemAccessor* accessor, const Node* node);
    bool apply() override;

    // Whether D18F6x90 bit 31 is set; false when the read fails.
    static bool hasNBPStates(SystemAccessor* accessor);

private:
    SystemAccessor* m_accessor;
    const Node* m_node;
};

#endif
