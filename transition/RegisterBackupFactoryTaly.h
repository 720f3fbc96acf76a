/*
 * Ties the Taly family to RegisterBackupTaly: the constructor registers, and create() allocates a
 * new backup per call.
 */
#ifndef VANTREL_TRANSITION_REGISTERBACKUPFACTORYTALY_H
#define VANTREL_TRANSITION_REGISTERBACKUPFACTORYTALY_H

#include "app/FamilyFactory.h"
#include "transition/RegisterBackup.h"

class RegisterBackupFactoryTaly : public FamilyFactory<RegisterBackup, SystemAccessor>
{
public:
    RegisterBackupFactoryTaly();
    RegisterBackup* create(const SystemAccessor& accessor) override;
};

#endif
