/*
 * Picks the highest usable P-state number from a list and moves such a number into or out of a
 * three-bit register field. Reading is a single access without the lock; writing takes it.
 */
#include "pstates/PStateMaxVal.h"

#include "lowlevel/PCI.h"
#include "pstates/CorePState.h"
#include "pstates/NodeRegisterLock.h"

#include <mutex>

int PStateMaxVal::highestEnabled(const std::vector<CorePState*>& pstates)
{
    int highest = 0;
    for (const CorePState* pstate : pstates) {
        if (pstate && pstate->isEnabled() && pstate->hardwareIndex() > highest)
            highest = pstate->hardwareIndex();
    }
    return highest;
}

bool PStateMaxVal::write(PCI* pci, uint8_t device, uint8_t value)
{
    if (!pci)
        return false;
    // Held from the read to the write, so a change another thread makes to other bits under this
    // lock is not lost.
    std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(device));
    uint32_t reg = 0;
    if (!pci->read(0, device, NB_FUNCTION3, D18F3xDC, reg))
        return false;
    const uint32_t wanted = (value & MASK) << SHIFT;
    if ((reg & (MASK << SHIFT)) == wanted)
        return true;
    // With value 5, a register of 0x1234 becomes 0x1534: only bits 8 to 10 change.
    reg = (reg & ~(MASK << SHIFT)) | wanted;
    return pci->write(0, device, NB_FUNCTION3, D18F3xDC, reg);
}

uint8_t PStateMaxVal::read(PCI* pci, uint8_t device)
{
    uint8_t value = 0;
    read(pci, device, value);
    return value;
}

bool PStateMaxVal::read(PCI* pci, uint8_t device, uint8_t& value)
{
    value = 0;
    uint32_t reg = 0;
    if (!pci || !pci->read(0, device, NB_FUNCTION3, D18F3xDC, reg))
        return false;
    value = static_cast<uint8_t>((reg >> SHIFT) & MASK);
    return true;
}
