#ifndef VANTREL_LOWLEVEL_HTDEVICE_H
#define VANTREL_LOWLEVEL_HTDEVICE_H

#include <cstdint>
#include <vector>

struct HTDevice;

// One active HyperTransport link of a PCI function.
struct HTLink
{
    uint8_t capabilityOffset = 0;    // where the HyperTransport capability starts
    uint8_t linkRegisterOffset = 0;  // base of this link's registers
    bool slave = false;              // slave/primary-interface capability
    const HTDevice* device = nullptr;
};

// A PCI function with at least one active HyperTransport link.
struct HTDevice
{
    static constexpr uint8_t PROCESSOR_DEVICE_BASE = 0x18;

    uint8_t bus = 0;
    uint8_t device = 0;
    uint8_t function = 0;
    uint16_t deviceId = 0;
    uint16_t vendorId = 0;
    std::vector<HTLink> links;  // in discovery order

    // Processor northbridges sit on bus 0 from device 18h on, one device per node.
    bool isProcessor() const { return bus == 0 && device >= PROCESSOR_DEVICE_BASE; }
    int nodeId() const { return isProcessor() ? device - PROCESSOR_DEVICE_BASE : -1; }
};

#endif
