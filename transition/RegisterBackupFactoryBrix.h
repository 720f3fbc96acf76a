/*
 * Makes the Brix backup: the constructor registers the family, and create() returns a newly
 * allocated RegisterBackupBrix per call.
 */
#ifndef VANTREL_TRANSITION_REGISTERBACKUPFACTORYBRIX_H
#define VANTREL_TRANSITION_REGISTERBACKUPFACTORYBRIX_H

#include "app/FamilyFactory.h"
#include "transition/RegisterBackup.h"

class RegisterBackupFactoryBrix : public FamilyFactory<RegisterBackup, SystemAccessor>
{
public:
    RegisterBackupFactoryBrix();
    RegisterBackup* create(const SystemAccessor& accessor) override;
};

#endif
