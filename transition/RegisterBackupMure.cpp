/*
 * Adds one banked bit per DRAM controller to the Cadi backup. The select register decides which
 * controller's copy of D18F2x2E0 is reached, so each access selects first and then reads or
 * writes. A flag per controller records whether its bit was read, and the restore writes only
 * flagged bits. The controllers go back after the Cadi registers and before the cores are asked
 * for their P-states.
 */
#include "transition/RegisterBackupMure.h"

#include "app/LogStream.h"
#include "features/PCIAccess.h"
#include "features/PCIRegister.h"
#include "lowlevel/PCI.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/NodeRegisterLock.h"

#include <mutex>

namespace {
constexpr uint8_t NB_BUS = 0;
constexpr uint8_t NB_DEVICE = 0x18;
constexpr uint8_t PCI_SEGMENT = 0;
constexpr uint8_t FUNCTION1 = 1;
} // namespace

RegisterBackupMure::RegisterBackupMure(SystemAccessor* accessor)
    : RegisterBackupCadi(accessor)
{
}

void RegisterBackupMure::backup()
{
    backupNodes();
    backupControllers();
    backupCPUs();
}

bool RegisterBackupMure::restore()
{
    // Cadi's restore() is not called here, because it would request the P-states before the
    // controller bits are back.
    bool restored = restoreRegisters();
    restored = restoreControllers() && restored;
    return requestStartUpPStates() && restored;
}

bool RegisterBackupMure::readSelect(uint32_t& value) const
{
    PCI* pci = m_accessor ? m_accessor->pci() : nullptr;
    // Zeroed first, so the caller never sees an old value when there is no PCI access.
    value = 0;
    return pci && pci->readExt32(PCI_SEGMENT, NB_BUS, NB_DEVICE, FUNCTION1, D18F1x10C, value);
}

// Writes the whole register, so callers pass the value just read with only the select bit changed:
// a read value of 0x10 gives 0x10 for controller 0 and 0x11 for controller 1.
bool RegisterBackupMure::select(uint32_t value) const
{
    PCI* pci = m_accessor->pci();
    return pci && pci->writeExt32(PCI_SEGMENT, NB_BUS, NB_DEVICE, FUNCTION1, D18F1x10C, value);
}

bool RegisterBackupMure::readBit30(const PCIAccess& access, uint8_t& bit) const
{
    PCIRegister reg;
    reg.initF2x2E0();
    if (!access.readF2(NB_BUS, NB_DEVICE, reg))
        return false;
    bit = static_cast<uint8_t>((reg.value >> D18F2x2E0_BIT30_SHIFT) & 1u);
    return true;
}

// Read-modify-write of the selected controller's copy; nothing is written when the read
// fails or the bit was never saved (the caller checks the latter).
bool RegisterBackupMure::writeBit30(const PCIAccess& access, uint8_t bit) const
{
    PCIRegister reg;
    reg.initF2x2E0();
    if (!access.readF2(NB_BUS, NB_DEVICE, reg))
        return false;
    // Only bit 30 changes: 0x40000001 with a saved 0 becomes 0x00000001.
    reg.value = (reg.value & ~(1u << D18F2x2E0_BIT30_SHIFT)) | (uint32_t(bit & 1u) << D18F2x2E0_BIT30_SHIFT);
    return access.writeF2(NB_BUS, NB_DEVICE, reg);
}

// Selecting a controller and reaching its copy is one banked access: the node's register
// lock is held across it, so no other update of D18F1x10C or D18F2x2E0 interleaves.
void RegisterBackupMure::backupControllers()
{
    if (!m_accessor || !m_accessor->pci())
        return;
    const PCIAccess access(m_accessor->pci());
    std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(NB_DEVICE));
    uint32_t selectValue = 0;
    if (!readSelect(selectValue))
        return;
    if (select(selectValue & ~DCT_SELECT_BIT))
        m_hasDct0Bit = readBit30(access, m_savedDct0Bit);
    // The flag takes the result of the read, so a failed read marks the bit as not saved and the
    // restore leaves that controller's bit alone.
    if (select(selectValue | DCT_SELECT_BIT))
        m_hasDct1Bit = readBit30(access, m_savedDct1Bit);
}

bool RegisterBackupMure::restoreControllers() const
{
    if (!m_hasDct0Bit && !m_hasDct1Bit)
        return true;
    if (!m_accessor || !m_accessor->pci())
        return false;
    const PCIAccess access(m_accessor->pci());
    // A controller with no saved bit counts as restored from the start; one with a saved bit stays
    // false, also when the select register cannot be read.
    bool restored[2] = {!m_hasDct0Bit, !m_hasDct1Bit};
    {
        std::lock_guard<std::mutex> lock(NodeRegisterLock::forDevice(NB_DEVICE));
        uint32_t selectValue = 0;
        if (readSelect(selectValue)) {
            const bool selected0 = select(selectValue & ~DCT_SELECT_BIT);
            if (m_hasDct0Bit)
                restored[0] = selected0 && writeBit30(access, m_savedDct0Bit);
            // Selected even when no bit was saved for it, so that the register ends on controller
            // 1 in either case.
            const bool selected1 = select(selectValue | DCT_SELECT_BIT);
            if (m_hasDct1Bit)
                restored[1] = selected1 && writeBit30(access, m_savedDct1Bit);
        }
    }
    // Logged once the node's register lock is released.
    for (int controller = 0; controller < 2; ++controller) {
        if (!restored[controller])
            logWarn << L"D18F2x2E0 bit 30 of DRAM controller " << controller << L" not restored" << std::flush;
    }
    return restored[0] && restored[1];
}
