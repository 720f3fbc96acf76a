#ifndef VANTREL_TRANSITION_PSTATETRANSITIONSYNCHRONIZER_H
#define VANTREL_TRANSITION_PSTATETRANSITIONSYNCHRONIZER_H

class CorePState;

// Paces the core threads of one "Execute All" run against each other. Each step calls
// before() ahead of its transition and after() behind it; false from either ends the
// thread. Made for one run, never reused; its state belongs to the object.
class PStateTransitionSynchronizer
{
public:
    virtual ~PStateTransitionSynchronizer();

    virtual bool before(const CorePState& target) = 0;
    virtual bool after(const CorePState& target) = 0;
    // Ends the run: every thread, waiting or not, returns false from its next (or current)
    // call, also when some thread is paused and never arrives.
    virtual void requestStop() = 0;

protected:
    PStateTransitionSynchronizer() = default;
    PStateTransitionSynchronizer(const PStateTransitionSynchronizer&) = delete;
    PStateTransitionSynchronizer& operator=(const PStateTransitionSynchronizer&) = delete;
};

#endif
