/*
 * Supplies the Mure backup to the family registry; registration happens on construction, and
 * create() allocates a fresh RegisterBackupMure.
 */
#ifndef VANTREL_TRANSITION_REGISTERBACKUPFACTORYMURE_H
#define VANTREL_TRANSITION_REGISTERBACKUPFACTORYMURE_H

#include "app/FamilyFactory.h"
#include "transition/RegisterBackup.h"

class RegisterBackupFactoryMure : public FamilyFactory<RegisterBackup, SystemAccessor>
{
public:
    RegisterBackupFactoryMure();
    RegisterBackup* create(const SystemAccessor& accessor) override;
};

#endif
