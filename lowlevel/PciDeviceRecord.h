#ifndef VANTREL_LOWLEVEL_PCIDEVICERECORD_H
#define VANTREL_LOWLEVEL_PCIDEVICERECORD_H

#include <cstdint>

// One PCI function found by the device scan.
struct PciDeviceRecord
{
    uint8_t bus;
    uint8_t device;
    uint8_t function;
    uint16_t deviceId;
    uint16_t vendorId;
};

#endif
