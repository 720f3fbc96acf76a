#ifndef VANTREL_TRANSITION_NBPSTATEORDER_H
#define VANTREL_TRANSITION_NBPSTATEORDER_H

class NBPState;

// Mode 0 (the only one the engine uses): higher frequency first, then higher voltage key.
// Any other mode puts nothing before anything.
class NBPStateOrder
{
public:
    explicit NBPStateOrder(int mode = 0);
    bool operator()(const NBPState* a, const NBPState* b) const;

private:
    int m_mode;
};

#endif
