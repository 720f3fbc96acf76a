#ifndef VANTREL_TRANSITION_PSTATERANDOMORDERER_H
#define VANTREL_TRANSITION_PSTATERANDOMORDERER_H

#include "transition/PStateTransitionOrderer.h"

class CoreTransitioner;
class SyncRandomPicker;

// Jumps to a random selectable P-state; with a shared picker all Random orderers of a run
// jump to the same index. Draws from its thread's own generator, seeded at the first call
// with the time in seconds plus the APIC ID of the core's first CPU.
class PStateRandomOrderer : public PStateTransitionOrderer
{
public:
    PStateRandomOrderer(CoreTransitioner* core, SyncRandomPicker* picker);
    CorePState* next() override;
    bool canServe() const override;

private:
    void seed();

    bool m_seeded;
    CoreTransitioner* m_core;
    SyncRandomPicker* m_picker;
};

#endif
