#include "transition/RegisterBackupFactorySorn.h"

#include "transition/RegisterBackupSorn.h"

RegisterBackupFactorySorn::RegisterBackupFactorySorn()
{
    registerFor(CPUFeatures::Sorn);
}

// The backup calls the accessor's lookups only; the registry hands the parameter as const.
RegisterBackup* RegisterBackupFactorySorn::create(const SystemAccessor& accessor)
{
    return new RegisterBackupSorn(const_cast<SystemAccessor*>(&accessor));
}

static RegisterBackupFactorySorn registerBackupFactorySorn;
