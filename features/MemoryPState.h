#ifndef VANTREL_FEATURES_MEMORYPSTATE_H
#define VANTREL_FEATURES_MEMORYPSTATE_H

#include "pstates/PState.h"

#include <cstdint>
#include <vector>

struct Node;

// One memory P-state (M0, M1) of one node; read-only.
class MemoryPState : public PState
{
public:
    // The blank memory P-states, one per node; owns them.
    class MemoryPStateList : public std::vector<MemoryPState*>
    {
    public:
        MemoryPStateList() = default;
        ~MemoryPStateList();
        MemoryPStateList(const MemoryPStateList&) = delete;
        MemoryPStateList& operator=(const MemoryPStateList&) = delete;
    };

    MemoryPState* clone() const override = 0;
    virtual uint8_t index() const = 0;
    virtual const Node* node() const = 0;

protected:
    MemoryPState() = default;
    MemoryPState(const MemoryPState&) = default;
    MemoryPState& operator=(const MemoryPState&) = default;
};

#endif
