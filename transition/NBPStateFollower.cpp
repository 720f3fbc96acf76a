#include "transition/NBPStateFollower.h"

#include "features/NBPState.h"
#include "transition/NodeNBTransitioner.h"

void NBPStateFollower::setThreshold(uint8_t node, uint8_t threshold)
{
    m_thresholds[node] = threshold;
}

void NBPStateFollower::setController(uint8_t node, NodeNBTransitioner* controller)
{
    m_controllers[node] = controller;
}

void NBPStateFollower::follow(uint8_t node, uint8_t lowest)
{
    std::map<uint8_t, NodeNBTransitioner*>::const_iterator it = m_controllers.find(node);
    if (it == m_controllers.end() || !it->second)
        return;
    NodeNBTransitioner* controller = it->second;
    const uint8_t threshold = m_thresholds.count(node) ? m_thresholds[node] : 0;
    std::lock_guard<std::recursive_mutex> lock(controller->mutex());
    const NBPState* current = controller->current();
    if (!current)
        return;
    if (lowest < threshold && current->index() == 1) {
        if (NBPState* up = controller->nextUp())
            controller->transitionTo(up);
    } else if (lowest >= threshold && current->index() == 0) {
        if (NBPState* down = controller->nextDown())
            controller->transitionTo(down);
    }
}
