#ifndef VANTREL_LOWLEVEL_HTDEVICELIST_H
#define VANTREL_LOWLEVEL_HTDEVICELIST_H

#include "lowlevel/HTDevice.h"

#include <memory>
#include <vector>

class PCI;
class PciDeviceScanner;

// The HyperTransport links of the machine, found once by walking the capability list of
// every PCI function the scanner lists.
class HTDeviceList
{
public:
    static constexpr uint8_t PCI_CAPABILITIES_POINTER = 0x34;
    static constexpr uint8_t CAPABILITY_ID_HYPERTRANSPORT = 0x08;
    // A capability list holds at most this many entries in 256 bytes of configuration space.
    static constexpr int MAX_CAPABILITIES = 48;

    // The PCI accessor is not owned; without a scanner one is made (and owned) over it.
    HTDeviceList(PCI* pci, PciDeviceScanner* scanner = nullptr);
    ~HTDeviceList();

    HTDeviceList(const HTDeviceList&) = delete;
    HTDeviceList& operator=(const HTDeviceList&) = delete;

    const std::vector<std::unique_ptr<HTDevice>>& devices() const { return m_devices; }

private:
    void build();
    void walkCapabilities(HTDevice& device);
    void addCapabilityLinks(HTDevice& device, uint8_t pointer, uint32_t header);
    bool linkActive(const HTDevice& device, uint8_t controlRegister);

    PCI* m_pci;
    PciDeviceScanner* m_scanner;
    std::unique_ptr<PciDeviceScanner> m_ownedScanner;
    std::vector<std::unique_ptr<HTDevice>> m_devices;
};

#endif
