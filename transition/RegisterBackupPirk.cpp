/*
 * Gives the shared Sorn and Pirk backup its last MSR.
 */
#include "transition/RegisterBackupPirk.h"

RegisterBackupPirk::RegisterBackupPirk(SystemAccessor* accessor)
    : RegisterBackupSornPirk(accessor, MSR_LAST_PSTATE)
{
}
