#ifndef VANTREL_TRANSITION_REGISTERBACKUPBRIX_H
#define VANTREL_TRANSITION_REGISTERBACKUPBRIX_H

#include "transition/RegisterBackup.h"

class SystemAccessor;

// Brix keeps no register that the program changes: backup and the restores touch nothing.
class RegisterBackupBrix : public RegisterBackup
{
public:
    explicit RegisterBackupBrix(SystemAccessor* accessor);

    void backup() override;
    bool restore() override;
    bool restorePStates() override;
};

#endif
