#ifndef VANTREL_FEATURES_CPUBOOSTSETTINGSINSTANCES_H
#define VANTREL_FEATURES_CPUBOOSTSETTINGSINSTANCES_H

// Tests only: deletes every family's process-wide boost model and forgets the Vesk factory's
// decision, so that the next request builds them afresh on the machine then installed.
void resetCPUBoostSettingsForTests();

#endif
