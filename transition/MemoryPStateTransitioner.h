#ifndef VANTREL_TRANSITION_MEMORYPSTATETRANSITIONER_H
#define VANTREL_TRANSITION_MEMORYPSTATETRANSITIONER_H

#include "transition/PStateTransitioner.h"

// The driver of memory P-states; made through the family registry
// (FamilyFactory<MemoryPStateTransitioner, SystemAccessor>), absent on families without them.
class MemoryPStateTransitioner : public PStateTransitioner
{
public:
    ~MemoryPStateTransitioner() override;
};

#endif
