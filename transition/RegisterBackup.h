#ifndef VANTREL_TRANSITION_REGISTERBACKUP_H
#define VANTREL_TRANSITION_REGISTERBACKUP_H

#include <cstdint>

class RegisterBackupStore;
class StartupPStates;
class SystemAccessor;

// Saves the family's P-state, boost and NB configuration registers at start-up and writes
// them back on request. Only registers whose read succeeded are ever written back. Made
// through the family registry (FamilyFactory<RegisterBackup, SystemAccessor>); runs on the
// GUI thread only.
class RegisterBackup
{
public:
    virtual ~RegisterBackup();

    // Reads and keeps the registers; a second call adds to or overwrites what was kept.
    virtual void backup() = 0;
    // Writes the kept values back; nothing when backup() never ran. Then, once every register
    // is back, asks every core for the P-state it ran at start-up as restorePStates() does, so
    // that no core is left on a register the restore disabled, above PstateMaxVal, or at values
    // no register holds any more. Every register that could not be written back, and every
    // core that did not get there, is logged; false when there was one.
    virtual bool restore() = 0;
    // Writes back only what the firmware P-state tables describe: the kept P-state registers
    // and each node's PstateMaxVal (D18F3xDC[10:8]) as kept, then asks every core for the
    // P-state it ran at start-up, so that none stays on a state the registers no longer hold
    // (a core whose start-up P-state is unknown or not selectable now is asked for an enabled
    // one within PstateMaxVal instead; see StartupPStates).
    // Every other kept register (transition timing, boost, NB, C-state bits) stays as it is
    // now. Logged and false as restore().
    virtual bool restorePStates() = 0;

protected:
    RegisterBackup() = default;
    // restorePStates over the kept P-state MSRs firstMsr..lastMsr of every CPU.
    static bool restoreFirmwarePart(const RegisterBackupStore& store, const StartupPStates& startup,
                                    uint32_t firstMsr, uint32_t lastMsr);
    RegisterBackup(const RegisterBackup&) = delete;
    RegisterBackup& operator=(const RegisterBackup&) = delete;
};

#endif
