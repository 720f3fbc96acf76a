/*
 * Serves two registered families, Pirk and Pirk2, with one backup class: create() allocates a
 * RegisterBackupPirk for either.
 */
#ifndef VANTREL_TRANSITION_REGISTERBACKUPFACTORYPIRK_H
#define VANTREL_TRANSITION_REGISTERBACKUPFACTORYPIRK_H

#include "app/FamilyFactory.h"
#include "transition/RegisterBackup.h"

class RegisterBackupFactoryPirk : public FamilyFactory<RegisterBackup, SystemAccessor>
{
public:
    RegisterBackupFactoryPirk();
    RegisterBackup* create(const SystemAccessor& accessor) override;
};

#endif
