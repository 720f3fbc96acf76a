#ifndef VANTREL_TRANSITION_PSTATETRANSITIONORDERER_H
#define VANTREL_TRANSITION_PSTATETRANSITIONORDERER_H

class CorePState;

// Decides where a core's worker thread goes next; asked once per step by that thread only.
class PStateTransitionOrderer
{
public:
    virtual ~PStateTransitionOrderer();
    // An entry of the core's table, or null when the core has nothing to go to.
    virtual CorePState* next() = 0;
    // False when the orderer could never give a target (an empty custom list, a random
    // choice among nothing); a run refuses to start with such an orderer.
    virtual bool canServe() const;
};

#endif
