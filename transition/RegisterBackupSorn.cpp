/*
 * Sets the shared backup's MSR range to end at C001_006B.
 */
#include "transition/RegisterBackupSorn.h"

RegisterBackupSorn::RegisterBackupSorn(SystemAccessor* accessor)
    : RegisterBackupSornPirk(accessor, MSR_LAST_PSTATE)
{
}
