#ifndef VANTREL_TRANSITION_COREPSTATETRANSITIONER_H
#define VANTREL_TRANSITION_COREPSTATETRANSITIONER_H

#include "transition/PStateTransitioner.h"

// The driver of core P-states; one per machine, made through the family registry
// (FamilyFactory<CorePStateTransitioner, SystemAccessor>) and owned by whoever asked.
class CorePStateTransitioner : public PStateTransitioner
{
public:
    ~CorePStateTransitioner() override;

    // Every status test of a transition reads its register at most this often, back to back.
    static constexpr int MAX_STATUS_READS = 1024;

    // How the driver talks to the hardware (0 P-state control, 1 COFVID, 2 boost aware);
    // families without sources (Brix) ignore it. Virtual so that the effective-frequency
    // meter can set COFVID on any family's driver.
    virtual void setTransitionSource(int source);

    // Automatic boost control, offered by the families whose drivers override these
    // (the coordinator refuses the mode for every other driver).
    virtual bool supportsAutomaticMode() const;
    virtual void setAutomaticMode(int on);
};

#endif
