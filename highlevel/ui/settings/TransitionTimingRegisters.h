#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONTIMINGREGISTERS_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONTIMINGREGISTERS_H

#include <cstdint>

class Node;
class PCI;
class SystemAccessor;
struct TimingRegisterField;

// The P-state transition timing fields of one node's northbridge function 3, as each family
// names them. Nothing is cached: every getter and setter accesses the register. A getter whose
// read fails returns 0 and clears *ok (when given); a setter whose read fails writes nothing and
// returns false.
class TransitionTimingRegisters
{
public:
    uint8_t device() const { return m_device; }
    const Node* node() const { return m_node; }

protected:
    TransitionTimingRegisters(SystemAccessor* accessor, const Node* node);

    unsigned read(const TimingRegisterField& field, bool* ok) const;
    bool write(const TimingRegisterField& field, uint32_t value) const;
    SystemAccessor* accessor() const { return m_accessor; }
    PCI* pci() const { return m_pci; }

private:
    SystemAccessor* m_accessor;
    const Node* m_node;
    PCI* m_pci;
    uint8_t m_device;
};

#endif
