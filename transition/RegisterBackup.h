#ifndef VANTREL_TRANSITION_REGISTERBACKUP_H
#define VANTREL_TRANSITION_REGISTERBACKUP_H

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
    // Writes the kept values back; nothing when backup() never ran. Every register that could
    // not be written back is logged; false when there was one.
    virtual bool restore() = 0;

protected:
    RegisterBackup() = default;
    RegisterBackup(const RegisterBackup&) = delete;
    RegisterBackup& operator=(const RegisterBackup&) = delete;
};

#endif
