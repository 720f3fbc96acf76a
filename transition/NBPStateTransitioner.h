#ifndef VANTREL_TRANSITION_NBPSTATETRANSITIONER_H
#define VANTREL_TRANSITION_NBPSTATETRANSITIONER_H

#include "transition/PStateTransitioner.h"

// The driver of NB P-states, shared by every node; made through the family registry
// (FamilyFactory<NBPStateTransitioner, SystemAccessor>), absent on families without them.
class NBPStateTransitioner : public PStateTransitioner
{
public:
    ~NBPStateTransitioner() override;
};

#endif
