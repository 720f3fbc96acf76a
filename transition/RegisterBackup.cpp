#include "transition/RegisterBackup.h"

#include "transition/RegisterBackupStore.h"
#include "transition/StartupPStates.h"

RegisterBackup::~RegisterBackup() = default;

// PstateMaxVal goes back before the requests: a core is never sent above the start-up value.
bool RegisterBackup::restoreFirmwarePart(const RegisterBackupStore& store, const StartupPStates& startup,
                                         uint32_t firstMsr, uint32_t lastMsr)
{
    bool restored = store.restoreMsrsOfEveryCPU(firstMsr, lastMsr);
    restored = store.restorePStateMaxVals() && restored;
    return startup.requestAndConfirmAll(firstMsr, lastMsr) && restored;
}
