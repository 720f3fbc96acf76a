#ifndef VANTREL_TRANSITION_NBPSTATEUPORDERER_H
#define VANTREL_TRANSITION_NBPSTATEUPORDERER_H

#include "transition/NBPStateTransitionOrderer.h"

class NodeNBTransitioner;

// Steps the node's NB P-state up the NB order, wrapping round.
class NBPStateUpOrderer : public NBPStateTransitionOrderer
{
public:
    explicit NBPStateUpOrderer(NodeNBTransitioner* node);
    NBPState* next() override;

private:
    NodeNBTransitioner* m_node;
};

#endif
