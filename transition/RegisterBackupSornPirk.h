#ifndef VANTREL_TRANSITION_REGISTERBACKUPSORNPIRK_H
#define VANTREL_TRANSITION_REGISTERBACKUPSORNPIRK_H

#include "transition/RegisterBackup.h"
#include "transition/RegisterBackupStore.h"
#include "transition/StartupPStates.h"

#include <cstdint>

class CPU;
class Node;
class PCIAccess;
class SystemAccessor;

// The backup shared by Sorn and Pirk (each family names its last P-state MSR): the P-state,
// boost and NB registers of every node, the P-state MSRs, C001_0015 and the current P-state of
// every CPU, and the NB P-state values the restore needs to bring the northbridge back. These
// families have one node; the NB registers are those of device 18h, and with several nodes the
// last node's values would remain.
class RegisterBackupSornPirk : public RegisterBackup
{
public:
    static constexpr uint32_t MSR_C001_0015 = 0xC0010015u;
    static constexpr uint32_t MSR_C001_0064 = 0xC0010064u;
    static constexpr unsigned BOOSTLOCK_SHIFT = 31;             // D18F4x15C [31]
    static constexpr unsigned D18F6x90_NB_VID_CHANGE_SHIFT = 30; // D18F6x90 [30]
    static constexpr unsigned D18F6x90_NB_PSTATE_SHIFT = 29;     // D18F6x90 [29]: NBP1 requested
    static constexpr unsigned D18F6x90_NB_REQUEST_SHIFT = 28;    // D18F6x90 [28]
    static constexpr unsigned D18F6x98_NBP1_CURRENT_SHIFT = 2;   // D18F6x98 [2]
    static constexpr unsigned NB_VID_SHIFT_F6x90 = 8;            // D18F6x90 [14:8]: NBP1 VID
    static constexpr unsigned NB_VID_SHIFT_F3xDC = 12;           // D18F3xDC [18:12]: NBP0 VID
    static constexpr unsigned NB_DID_SHIFT_F6x90 = 0;            // D18F6x90 [6:0]: NBP1 divisor id
    static constexpr unsigned NB_DID_SHIFT_F3xDC = 20;           // D18F3xDC [26:20]: NBP0 divisor id
    static constexpr uint32_t FIELD7_MASK = 0x7F;

    void backup() override;
    bool restore() override;
    bool restorePStates() override;

protected:
    RegisterBackupSornPirk(SystemAccessor* accessor, uint32_t lastPStateMsr);

private:
    // The NB values taken from D18F6x90, D18F3xDC and D18F6x98 at device 18h; each is used
    // only when its register was read.
    struct NBValues
    {
        bool hasF6x90 = false;
        bool hasF3xDC = false;
        bool hasF6x98 = false;
        uint8_t bit30 = 0;
        int nbp1Vid = 0;
        int nbp0Vid = 0;
        bool nbp0Current = false;
        bool bit28 = false;
        uint8_t nbp0DivisorId = 0;
        uint8_t nbp1DivisorId = 0;
    };

    void backupNode(const Node* node);
    void backupNBValues(const Node* node);
    void backupCPU(const CPU* cpu);
    bool restoreRegisters() const;
    bool restoreNBTable() const;
    bool markVidChange(const PCIAccess& access) const;
    bool restoreBoostLock(const Node* node) const;
    bool requestSavedNBPState(const PCIAccess& access) const;
    bool updateF6x90(const PCIAccess& access, uint32_t clear, uint32_t set) const;

    SystemAccessor* m_accessor;
    uint32_t m_lastPStateMsr;
    uint8_t m_savedBoostLock = 1;
    NBValues m_nb;
    RegisterBackupStore m_store;
    StartupPStates m_startup;
};

#endif
