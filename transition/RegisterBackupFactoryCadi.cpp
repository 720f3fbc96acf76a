#include "transition/RegisterBackupFactoryCadi.h"

#include "transition/RegisterBackupCadi.h"

RegisterBackupFactoryCadi::RegisterBackupFactoryCadi()
{
    registerFor(CPUFeatures::Cadi);
}

// The backup calls the accessor's lookups only; the registry hands the parameter as const.
RegisterBackup* RegisterBackupFactoryCadi::create(const SystemAccessor& accessor)
{
    return new RegisterBackupCadi(const_cast<SystemAccessor*>(&accessor));
}

static RegisterBackupFactoryCadi registerBackupFactoryCadi;
