#ifndef VANTREL_TRANSITION_MEMORYPSTATEORDER_H
#define VANTREL_TRANSITION_MEMORYPSTATEORDER_H

class MemoryPState;

// Mode 0 (the only one the engine uses): higher frequency first.
class MemoryPStateOrder
{
public:
    explicit MemoryPStateOrder(int mode = 0);
    bool operator()(const MemoryPState* a, const MemoryPState* b) const;

private:
    int m_mode;
};

#endif
