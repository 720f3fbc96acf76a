#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONTIMINGREGISTERSTALY_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONTIMINGREGISTERSTALY_H

#include <cstdint>

class Node;
class PCI;
class SystemAccessor;

// The P-state transition timing fields of D18F3xD8 of one Taly node. Nothing is cached. A
// getter whose read fails returns 0 and clears *ok (when given); a setter whose read fails
// writes nothing and returns false.
class TransitionTimingRegistersTaly
{
public:
    TransitionTimingRegistersTaly(SystemAccessor* accessor, const Node* node);

    unsigned altVidSlamTime(bool* ok = nullptr) const;   // F3xD8[6:4]
    unsigned vsSlamTime(bool* ok = nullptr) const;   // F3xD8[2:0]

    bool setAltVidSlamTime(int value);
    bool setVsSlamTime(int value);

    uint8_t device() const { return m_device; }
    const Node* node() const { return m_node; }

private:
    SystemAccessor* m_accessor;
    const Node* m_node;
    PCI* m_pci;
    uint8_t m_device;
};

#endif
