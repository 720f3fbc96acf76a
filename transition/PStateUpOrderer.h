#ifndef VANTREL_TRANSITION_PSTATEUPORDERER_H
#define VANTREL_TRANSITION_PSTATEUPORDERER_H

#include "transition/PStateTransitionOrderer.h"

class CoreTransitioner;

// Steps the core one selectable P-state up the ordered set from its last target.
class PStateUpOrderer : public PStateTransitionOrderer
{
public:
    explicit PStateUpOrderer(CoreTransitioner* core);
    CorePState* next() override;

private:
    CoreTransitioner* m_core;
};

#endif
