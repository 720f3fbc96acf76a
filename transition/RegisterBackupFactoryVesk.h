/*
 * Offers RegisterBackupVesk for the Vesk family, registered by the constructor and newly allocated
 * by each create() call.
 */
#ifndef VANTREL_TRANSITION_REGISTERBACKUPFACTORYVESK_H
#define VANTREL_TRANSITION_REGISTERBACKUPFACTORYVESK_H

#include "app/FamilyFactory.h"
#include "transition/RegisterBackup.h"

class RegisterBackupFactoryVesk : public FamilyFactory<RegisterBackup, SystemAccessor>
{
public:
    RegisterBackupFactoryVesk();
    RegisterBackup* create(const SystemAccessor& accessor) override;
};

#endif
