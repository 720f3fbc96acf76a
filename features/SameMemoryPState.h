#ifndef VANTREL_FEATURES_SAMEMEMORYPSTATE_H
#define VANTREL_FEATURES_SAMEMEMORYPSTATE_H

class MemoryPState;

// Whether a table entry stands for an element of the memory ordered set: equal memory clocks.
class SameMemoryPState
{
public:
    static bool same(const MemoryPState* a, const MemoryPState* b);
};

#endif
