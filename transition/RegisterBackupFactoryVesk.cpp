#include "transition/RegisterBackupFactoryVesk.h"

#include "transition/RegisterBackupVesk.h"

RegisterBackupFactoryVesk::RegisterBackupFactoryVesk()
{
    registerFor(CPUFeatures::Vesk);
}

// The backup calls the accessor's lookups only; the registry hands the parameter as const.
RegisterBackup* RegisterBackupFactoryVesk::create(const SystemAccessor& accessor)
{
    return new RegisterBackupVesk(const_cast<SystemAccessor*>(&accessor));
}

static RegisterBackupFactoryVesk registerBackupFactoryVesk;
