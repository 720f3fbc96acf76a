#ifndef VANTREL_TRANSITION_REGISTERBACKUPMURE_H
#define VANTREL_TRANSITION_REGISTERBACKUPMURE_H

#include "transition/RegisterBackupCadi.h"

#include <cstdint>

class PCIAccess;

// The Mure backup: the Cadi registers, plus bit 30 of D18F2x2E0 in each of the two DRAM
// controllers of device 18h, reached by selecting the controller in D18F1x10C bit 0. Backup
// and restore both leave controller 1 selected; the restore asks for the cores' start-up
// P-states last, as Cadi's does.
class RegisterBackupMure : public RegisterBackupCadi
{
public:
    static constexpr uint16_t D18F1x10C = 0x10C;
    static constexpr uint32_t DCT_SELECT_BIT = 1u << 0;    // D18F1x10C [0]
    static constexpr unsigned D18F2x2E0_BIT30_SHIFT = 30;

    explicit RegisterBackupMure(SystemAccessor* accessor);

    void backup() override;
    bool restore() override;

private:
    bool readSelect(uint32_t& value) const;
    bool select(uint32_t value) const;
    bool readBit30(const PCIAccess& access, uint8_t& bit) const;
    bool writeBit30(const PCIAccess& access, uint8_t bit) const;
    void backupControllers();
    bool restoreControllers() const;

    uint8_t m_savedDct0Bit = 0;
    uint8_t m_savedDct1Bit = 0;
    bool m_hasDct0Bit = false;
    bool m_hasDct1Bit = false;
};

#endif
