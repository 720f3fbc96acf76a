#ifndef VANTREL_TRANSITION_PSTATETRANSITIONER_H
#define VANTREL_TRANSITION_PSTATETRANSITIONER_H

class PState;

// Hardware driver of one kind of P-state: requests a target, confirms it by reading the
// processor's status back, and reads the current state into a holder. A driver holds no
// resources and takes no lock; it is shared by every thread that moves that kind of state.
class PStateTransitioner
{
public:
    virtual ~PStateTransitioner();

    // True only when a status read confirmed the target. Every caller passes noWait false.
    virtual bool transition(const PState& target, bool noWait) = 0;
    // Fills the holder with the current state of the holder's CPU (or node).
    virtual bool readCurrent(PState& holder) = 0;
    // Re-reads what the driver copies from the hardware once (the boosted count, ...).
    virtual void refresh() = 0;

protected:
    PStateTransitioner() = default;
    PStateTransitioner(const PStateTransitioner&) = delete;
    PStateTransitioner& operator=(const PStateTransitioner&) = delete;
};

#endif
