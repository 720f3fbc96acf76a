#include "transition/RegisterBackupFactoryTaly.h"

#include "transition/RegisterBackupTaly.h"

RegisterBackupFactoryTaly::RegisterBackupFactoryTaly()
{
    registerFor(CPUFeatures::Taly);
}

// The backup calls the accessor's lookups only; the registry hands the parameter as const.
RegisterBackup* RegisterBackupFactoryTaly::create(const SystemAccessor& accessor)
{
    return new RegisterBackupTaly(const_cast<SystemAccessor*>(&accessor));
}

static RegisterBackupFactoryTaly registerBackupFactoryTaly;
