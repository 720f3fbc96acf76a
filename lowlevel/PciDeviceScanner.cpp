/*
 * Walks the PCI buses up to a limit and records the functions that answer with a usable
 * identification. The limit comes from the processor's MMIO configuration register, or stays at
 * 255 when that gives none. scanDevice then decides per device how many functions to try.
 */
#include "lowlevel/PciDeviceScanner.h"

#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUID_win.h"
#include "lowlevel/MSR_win.h"
#include "lowlevel/PCI.h"

namespace {
const uint32_t MSR_C001_0058 = 0xC0010058;   // MMIO configuration base address
const uint64_t MSR_C001_0058_ENABLE = 1;
const int MSR_C001_0058_BUS_RANGE_SHIFT = 2;
const uint64_t MSR_C001_0058_BUS_RANGE_MASK = 0xF;
const unsigned int BUS_RANGE_MAX = 8;
const unsigned int LAST_BUS = 255;
const uint8_t DEVICES_PER_BUS = 32;
const uint8_t FUNCTIONS_PER_DEVICE = 8;

const uint8_t REG_ID = 0x00;
const uint8_t REG_HEADER_TYPE = 0x0E;
const uint8_t HEADER_TYPE_MULTI_FUNCTION = 0x80;
const uint32_t ID_NONE = 0x00000000;
const uint32_t ID_ABSENT = 0xFFFFFFFF;
const int DEVICE_ID_SHIFT = 16;
const uint32_t VENDOR_ID_MASK = 0xFFFF;
}

PciDeviceScanner::PciDeviceScanner(PCI* pci) : m_pci(pci), m_highestBus(LAST_BUS)
{
    // scan loops up to m_highestBus, so the range has to be settled first.
    determineBusRange();
    scan();
}

unsigned int PciDeviceScanner::highestBusOf(uint64_t mmioConfigBase)
{
    if (!(mmioConfigBase & MSR_C001_0058_ENABLE))
        return LAST_BUS;
    const unsigned int range =
        unsigned((mmioConfigBase >> MSR_C001_0058_BUS_RANGE_SHIFT) & MSR_C001_0058_BUS_RANGE_MASK);
    // The four-bit field can hold up to 15, but 8 already covers all 256 buses.
    if (range > BUS_RANGE_MAX)
        return LAST_BUS;
    // For a low byte of 19h, Enable is set and the field is 6, so the highest bus is 2^6 - 1 = 63.
    // A field of 0 leaves bus 0 alone.
    return (1u << range) - 1;
}

void PciDeviceScanner::determineBusRange()
{
    m_highestBus = LAST_BUS;
    CPUID_win cpuid;
    if (CPUFeatures(&cpuid).family() <= CPUFeatures::Brix)
        return;
    MSR_win msr;
    uint32_t high = 0;
    uint32_t low = 0;
    // Without the register nothing limits the range.
    if (!msr.read(MSR_C001_0058, high, low, 0, 0, false))
        return;
    m_highestBus = highestBusOf((uint64_t(high) << 32) | low);
}

void PciDeviceScanner::scan()
{
    m_devices.clear();
    if (!m_pci)
        return;
    // The counter is wider than a bus number because a uint8_t would wrap after 255 and never end
    // the loop.
    for (unsigned int bus = 0; bus <= m_highestBus; ++bus)
        for (uint8_t device = 0; device < DEVICES_PER_BUS; ++device)
            scanDevice(uint8_t(bus), device);
}

void PciDeviceScanner::scanDevice(uint8_t bus, uint8_t device)
{
    for (uint8_t function = 0; function < FUNCTIONS_PER_DEVICE; ++function) {
        uint32_t id = ID_NONE;
        // An absent function is skipped without ending the device, as function numbers may have
        // gaps.
        if (!m_pci->read32(bus, device, function, REG_ID, id) || id == ID_NONE || id == ID_ABSENT)
            continue;
        const PciDeviceRecord record = {bus, device, function, uint16_t(id >> DEVICE_ID_SHIFT),
                                        uint16_t(id & VENDOR_ID_MASK)};
        m_devices.insert(std::make_pair(id, record));
        if (function != 0)
            continue;
        // Function 0 decides for the whole device: without the multi-function bit, or when the
        // header type can't be read, functions 1 to 7 are not tried. Some single-function devices
        // answer at every function number and would be listed repeatedly.
        uint8_t headerType = 0;
        if (!m_pci->read8(bus, device, function, REG_HEADER_TYPE, headerType)
            || !(headerType & HEADER_TYPE_MULTI_FUNCTION))
            return;
    }
}
