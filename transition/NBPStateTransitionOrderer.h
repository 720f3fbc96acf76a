#ifndef VANTREL_TRANSITION_NBPSTATETRANSITIONORDERER_H
#define VANTREL_TRANSITION_NBPSTATETRANSITIONORDERER_H

class NBPState;

// Decides where a node's NB thread goes next.
class NBPStateTransitionOrderer
{
public:
    virtual ~NBPStateTransitionOrderer();
    virtual NBPState* next() = 0;
};

#endif
