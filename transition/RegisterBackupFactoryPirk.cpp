#include "transition/RegisterBackupFactoryPirk.h"

#include "transition/RegisterBackupPirk.h"

RegisterBackupFactoryPirk::RegisterBackupFactoryPirk()
{
    registerFor(CPUFeatures::Pirk);
    registerFor(CPUFeatures::Pirk2);
}

// The backup calls the accessor's lookups only; the registry hands the parameter as const.
RegisterBackup* RegisterBackupFactoryPirk::create(const SystemAccessor& accessor)
{
    return new RegisterBackupPirk(const_cast<SystemAccessor*>(&accessor));
}

static RegisterBackupFactoryPirk registerBackupFactoryPirk;
