#ifndef VANTREL_TRANSITION_PSTATEDOWNORDERER_H
#define VANTREL_TRANSITION_PSTATEDOWNORDERER_H

#include "transition/PStateTransitionOrderer.h"

class CoreTransitioner;

// Steps the core one selectable P-state down the ordered set from its last target.
class PStateDownOrderer : public PStateTransitionOrderer
{
public:
    explicit PStateDownOrderer(CoreTransitioner* core);
    CorePState* next() override;

private:
    CoreTransitioner* m_core;
};

#endif
