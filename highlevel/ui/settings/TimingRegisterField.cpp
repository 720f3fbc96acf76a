/*
 * Extracts one bit field from a PCI register and replaces it by read-modify-write. The two static
 * helpers log a failure and pass the flag through, so callers can test it in the same expression.
 */
#include "highlevel/ui/settings/TimingRegisterField.h"

#include "app/LogStream.h"
#include "lowlevel/BitField.h"
#include "lowlevel/PCI.h"
#include "pstates/NodeRegisterLock.h"

#include <mutex>

uint32_t TimingRegisterField::read(PCI* pci, uint8_t device, bool* ok) const
{
    uint32_t dword = 0;
    const bool read = pci && pci->read32(BUS, device, FUNCTION, offset, dword);
    if (ok)
        *ok = read;
    // A failed read gives the same 0 as a field that holds zero; only *ok tells them apart.
    return read ? bitfield::field(dword, lowBit, mask) : 0;
}

bool TimingRegisterField::write(PCI* pci, uint8_t device, uint32_t value) const
{
    if (!pci)
        return false;
    // Covers both the read and the write, so that another holder of this lock cannot change
    // neighbouring bits in between and have them overwritten.
    std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(device));
    uint32_t dword = 0;
    // Without the current dword the bits outside the mask would be written as zeros.
    if (!pci->read32(BUS, device, FUNCTION, offset, dword))
        return false;
    return pci->write32(BUS, device, FUNCTION, offset, bitfield::withField(dword, lowBit, mask, value));
}

bool TimingRegisterField::warnUnlessWritten(bool written, const char* field, int node)
{
    if (!written)
        logWarn << "Transition settings: writing " << field << " of node " << node << " failed" << std::flush;
    return written;
}

bool TimingRegisterField::takesLoadedValue(bool read, const char* field, int node)
{
    if (!read)
        logWarn << "Transition settings: " << field << " of node " << node
                << " could not be read; the configuration load leaves it as it is" << std::flush;
    return read;
}
