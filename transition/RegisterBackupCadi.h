#ifndef VANTREL_TRANSITION_REGISTERBACKUPCADI_H
#define VANTREL_TRANSITION_REGISTERBACKUPCADI_H

#include "transition/RegisterBackup.h"
#include "transition/RegisterBackupStore.h"
#include "transition/StartupPStates.h"

#include <cstdint>

class SystemAccessor;

// The Cadi backup: D18F3xD4, D18F3xD8, D18F3xDC and the boost and NB P-state registers of
// function 4 and 5 of every node; the eight P-state MSRs, C001_0015 and the current P-state
// number of every CPU. The restore writes the MSRs, then function 4 and 5 (extended access),
// then function 3, and then asks every core for its start-up P-state (StartupPStates).
class RegisterBackupCadi : public RegisterBackup
{
public:
    static constexpr uint32_t MSR_C001_0015 = 0xC0010015u;
    static constexpr uint32_t MSR_C001_0064 = 0xC0010064u;
    static constexpr uint32_t MSR_C001_006B = 0xC001006Bu;

    explicit RegisterBackupCadi(SystemAccessor* accessor);

    void backup() override;
    bool restore() override;
    bool restorePStates() override;

protected:
    void backupNodes();
    void backupCPUs();
    // The kept registers, without the P-state requests.
    bool restoreRegisters() const;
    // Every core asked for its start-up P-state, once the registers are back.
    bool requestStartUpPStates() const;

    SystemAccessor* m_accessor;
    RegisterBackupStore m_store;
    StartupPStates m_startup;
};

#endif
