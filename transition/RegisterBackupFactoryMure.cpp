#include "transition/RegisterBackupFactoryMure.h"

#include "transition/RegisterBackupMure.h"

RegisterBackupFactoryMure::RegisterBackupFactoryMure()
{
    registerFor(CPUFeatures::Mure);
}

// The backup calls the accessor's lookups only; the registry hands the parameter as const.
RegisterBackup* RegisterBackupFactoryMure::create(const SystemAccessor& accessor)
{
    return new RegisterBackupMure(const_cast<SystemAccessor*>(&accessor));
}

static RegisterBackupFactoryMure registerBackupFactoryMure;
