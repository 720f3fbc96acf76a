#ifndef VANTREL_LOWLEVEL_HTCONTROL_H
#define VANTREL_LOWLEVEL_HTCONTROL_H

#include <cstdint>

class PCI;
struct HTLink;

// Reads the registers of a HyperTransport link through a PCI accessor (not owned).
class HTControl
{
public:
    explicit HTControl(PCI* pci);
    virtual ~HTControl();

    // Link frequency code, bits [11:8] of the link's frequency register. False when the
    // register cannot be read.
    bool frequencyCode(const HTLink& link, uint32_t& code) const;
    // Frequency extension bit, bit 0 of the capability's register at 1Ch.
    bool frequencyExtension(const HTLink& link, uint32_t& extension) const;

private:
    bool readLinkRegister(const HTLink& link, uint8_t offset, uint32_t& value) const;

    PCI* m_pci;
};

#endif
