#ifndef VANTREL_FEATURES_NBPSTATE_H
#define VANTREL_FEATURES_NBPSTATE_H

#include "pstates/PState.h"

#include <cstdint>
#include <vector>

struct Node;

// One northbridge P-state of one node. The families that have NB P-states derive their
// own class; the transition engine handles them only through this interface.
class NBPState : public PState
{
public:
    // The blank NB P-states, one per node, into which the current state is read. Owns them.
    class NBPStateList : public std::vector<NBPState*>
    {
    public:
        NBPStateList() = default;
        ~NBPStateList();
        NBPStateList(const NBPStateList&) = delete;
        NBPStateList& operator=(const NBPStateList&) = delete;
    };

    NBPState* clone() const override = 0;
    // The NB P-state number.
    virtual uint8_t index() const = 0;
    // The node the state belongs to; comparisons by node compare node ids.
    virtual const Node* node() const = 0;

protected:
    NBPState() = default;
    NBPState(const NBPState&) = default;
    NBPState& operator=(const NBPState&) = default;

    // The order of the families whose states differ in voltage at one frequency: slower, or
    // as fast at a lower voltage.
    bool slowerThan(const NBPState& other) const;
};

#endif
