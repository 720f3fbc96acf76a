#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONTIMINGREGISTERSPIRK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONTIMINGREGISTERSPIRK_H

#include <cstdint>

class Node;
class PCI;
class SystemAccessor;

// The P-state transition timing fields of D18F3xD8 of one Pirk node. Nothing is cached. A
// getter whose read fails returns 0 and clears *ok (when given); a setter whose read fails
// writes nothing and returns false.
class TransitionTimingRegistersPirk
{
public:
    TransitionTimingRegistersPirk(SystemAccessor* accessor, const Node* node);

    unsigned slamModeSelect(bool* ok = nullptr) const;   // F3xD8[29]
    unsigned vsRampSlamTime(bool* ok = nullptr) const;   // F3xD8[6:4]

    bool setSlamModeSelect(bool value);
    bool setVsRampSlamTime(int value);

    uint8_t device() const { return m_device; }
    const Node* node() const { return m_node; }

private:
    SystemAccessor* m_accessor;
    const Node* m_node;
    PCI* m_pci;
    uint8_t m_device;
};

#endif
