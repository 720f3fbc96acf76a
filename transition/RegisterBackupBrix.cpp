/*
 * Keeps nothing, so both restores have nothing to write and report success.
 */
#include "transition/RegisterBackupBrix.h"

RegisterBackupBrix::RegisterBackupBrix(SystemAccessor*)
{
}

void RegisterBackupBrix::backup()
{
}

bool RegisterBackupBrix::restore()
{
    return true;
}

bool RegisterBackupBrix::restorePStates()
{
    return true;
}
