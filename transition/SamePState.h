#ifndef VANTREL_TRANSITION_SAMEPSTATE_H
#define VANTREL_TRANSITION_SAMEPSTATE_H

class PState;

// Two P-states are the same operating point when core frequency, NB frequency and the
// voltage keys of core and NB voltage are equal. CPUs are not compared, so a P-state of
// one core's table matches the equal P-state of another core's table.
class SamePState
{
public:
    explicit SamePState(const PState* reference);
    bool operator()(const PState* other) const;

    static bool same(const PState* a, const PState* b);

private:
    const PState* m_reference;
};

#endif
