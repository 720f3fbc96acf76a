/*
 * Connects the Cadi family to its backup: constructing the factory registers it, and create()
 * allocates a new RegisterBackupCadi.
 */
#ifndef VANTREL_TRANSITION_REGISTERBACKUPFACTORYCADI_H
#define VANTREL_TRANSITION_REGISTERBACKUPFACTORYCADI_H

#include "app/FamilyFactory.h"
#include "transition/RegisterBackup.h"

class RegisterBackupFactoryCadi : public FamilyFactory<RegisterBackup, SystemAccessor>
{
public:
    RegisterBackupFactoryCadi();
    RegisterBackup* create(const SystemAccessor& accessor) override;
};

#endif
