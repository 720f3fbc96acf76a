#include "transition/RegisterBackupBrix.h"

RegisterBackupBrix::RegisterBackupBrix(SystemAccessor*)
{
}

void RegisterBackupBrix::backup()
{
}

void RegisterBackupBrix::restore()
{
}
