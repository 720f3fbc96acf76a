#ifndef VANTREL_TRANSITION_NBPSTATEFOLLOWER_H
#define VANTREL_TRANSITION_NBPSTATEFOLLOWER_H

#include <cstdint>
#include <map>

class NodeNBTransitioner;

// Makes a node's NB P-state follow the cores of a simultaneous run: after each pass it
// raises the NB when some core was sent below the threshold's hardware index, and lowers
// it when none was.
class NBPStateFollower
{
public:
    NBPStateFollower() = default;

    void setThreshold(uint8_t node, uint8_t threshold);
    void setController(uint8_t node, NodeNBTransitioner* controller);
    // Does nothing for a node without controller or whose NB P-state cannot be read.
    void follow(uint8_t node, uint8_t lowest);

private:
    std::map<uint8_t, uint8_t> m_thresholds;
    std::map<uint8_t, NodeNBTransitioner*> m_controllers;
};

#endif
