#ifndef VANTREL_LOWLEVEL_PCIDEVICESCANNER_H
#define VANTREL_LOWLEVEL_PCIDEVICESCANNER_H

#include "lowlevel/PciDeviceRecord.h"

#include <cstdint>
#include <map>

class PCI;

// Lists the PCI functions present, once, in its constructor. Functions are keyed by their
// identification dword (device id in [31:16], vendor id in [15:0]); functions with the
// same dword keep scan order.
class PciDeviceScanner
{
public:
    typedef std::multimap<uint32_t, PciDeviceRecord> Devices;

    // Bus range: up to 255, or what the processor's memory-mapped configuration range
    // covers when it is enabled. The PCI accessor is not owned.
    explicit PciDeviceScanner(PCI* pci);

    const Devices& devices() const { return m_devices; }
    unsigned int highestBus() const { return m_highestBus; }

    // The highest bus that MSR C001_0058 lets the scan reach: 2^BusRange - 1 while its
    // Enable bit is set and BusRange is at most 8, else 255.
    static unsigned int highestBusOf(uint64_t mmioConfigBase);

private:
    void determineBusRange();
    void scan();
    void scanDevice(uint8_t bus, uint8_t device);

    PCI* m_pci;
    Devices m_devices;
    unsigned int m_highestBus;
};

#endif
