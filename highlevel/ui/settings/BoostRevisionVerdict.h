#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_BOOSTREVISIONVERDICT_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_BOOSTREVISIONVERDICT_H

class SystemAccessor;

// Whether the processor has the revision index that boost pages need, decided on the first
// question (from the topology's first CPU) and kept for the rest of the process.
class BoostRevisionVerdict
{
public:
    explicit BoostRevisionVerdict(int revision);

    bool qualifies(SystemAccessor* accessor);
    // Tests only: decide afresh on the next question.
    void reset();

private:
    enum State { Undecided, Yes, No };

    int m_revision;
    State m_state;
};

#endif
