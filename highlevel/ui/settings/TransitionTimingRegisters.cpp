/*
 * Applies register field descriptions to one node, whose PCI access and device number are fetched
 * once at construction.
 */
#include "highlevel/ui/settings/TransitionTimingRegisters.h"

#include "highlevel/ui/settings/TimingRegisterField.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"

// Accessor and node are both dereferenced here, so neither may be null.
TransitionTimingRegisters::TransitionTimingRegisters(SystemAccessor* accessor, const Node* node)
    : m_accessor(accessor), m_node(node), m_pci(accessor->pci()), m_device(node->device())
{
}

unsigned TransitionTimingRegisters::read(const TimingRegisterField& field, bool* ok) const
{
    return field.read(m_pci, m_device, ok);
}

bool TransitionTimingRegisters::write(const TimingRegisterField& field, uint32_t value) const
{
    return field.write(m_pci, m_device, value);
}
