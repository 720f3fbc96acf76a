/*
 * Registers for the Sorn family when constructed and answers each create() call with a newly
 * allocated RegisterBackupSorn.
 */
#ifndef VANTREL_TRANSITION_REGISTERBACKUPFACTORYSORN_H
#define VANTREL_TRANSITION_REGISTERBACKUPFACTORYSORN_H

#include "app/FamilyFactory.h"
#include "transition/RegisterBackup.h"

class RegisterBackupFactorySorn : public FamilyFactory<RegisterBackup, SystemAccessor>
{
public:
    RegisterBackupFactorySorn();
    RegisterBackup* create(const SystemAccessor& accessor) override;
};

#endif
