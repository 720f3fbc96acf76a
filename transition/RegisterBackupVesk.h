#ifndef VANTREL_TRANSITION_REGISTERBACKUPVESK_H
#define VANTREL_TRANSITION_REGISTERBACKUPVESK_H

#include "transition/RegisterBackup.h"
#include "transition/RegisterBackupStore.h"
#include "transition/StartupPStates.h"

#include <cstdint>

class CPU;
class Node;
class SystemAccessor;

// The Vesk backup: D18F3xA0, D18F3xD8, D18F3xDC (and D18F4x15C with its BoostLock on
// processors with boost) of every node; the five P-state MSRs (and C001_0015 with boost)
// and the current P-state number of every CPU. The restore writes the MSRs, then the node
// registers, and then asks every core for its start-up P-state and waits until the core runs
// it (StartupPStates): a core asked before PstateMaxVal is back could be refused.
class RegisterBackupVesk : public RegisterBackup
{
public:
    static constexpr uint32_t MSR_C001_0015 = 0xC0010015u;
    static constexpr uint32_t MSR_C001_0064 = 0xC0010064u;
    static constexpr uint32_t MSR_C001_0068 = 0xC0010068u;
    static constexpr uint8_t D18F3xA0 = 0xA0;
    static constexpr uint8_t D18F3xD8 = 0xD8;
    static constexpr uint8_t D18F3xDC = 0xDC;
    static constexpr uint16_t D18F4x15C = 0x15C;
    static constexpr unsigned BOOSTLOCK_SHIFT = 31;       // D18F4x15C [31]

    explicit RegisterBackupVesk(SystemAccessor* accessor);

    void backup() override;
    bool restore() override;
    bool restorePStates() override;

private:
    void backupNode(const Node* node);
    void backupCPU(const CPU* cpu);
    bool restoreRegisters();
    bool restoreBoostLock(const RegisterBackupStore::SavedNode& saved);

    SystemAccessor* m_accessor;
    RegisterBackupStore m_store;
    uint8_t m_savedBoostLock;
    bool m_boostCapable;
    StartupPStates m_startup;
};

#endif
