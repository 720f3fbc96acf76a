#include "transition/RegisterBackupFactoryBrix.h"

#include "transition/RegisterBackupBrix.h"

RegisterBackupFactoryBrix::RegisterBackupFactoryBrix()
{
    registerFor(CPUFeatures::Brix);
}

// The backup calls the accessor's lookups only; the registry hands the parameter as const.
RegisterBackup* RegisterBackupFactoryBrix::create(const SystemAccessor& accessor)
{
    return new RegisterBackupBrix(const_cast<SystemAccessor*>(&accessor));
}

static RegisterBackupFactoryBrix registerBackupFactoryBrix;
