#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONTIMINGREGISTERSSORNPIRK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONTIMINGREGISTERSSORNPIRK_H

#include "highlevel/ui/settings/TransitionTimingRegisters.h"

// The P-state transition timing fields of D18F3xD8 of one node, the same on Sorn and Pirk.
class TransitionTimingRegistersSornPirk : public TransitionTimingRegisters
{
public:
    unsigned slamModeSelect(bool* ok = nullptr) const;   // F3xD8[29]
    unsigned vsRampSlamTime(bool* ok = nullptr) const;   // F3xD8[6:4]

    bool setSlamModeSelect(bool value);
    bool setVsRampSlamTime(int value);

protected:
    TransitionTimingRegistersSornPirk(SystemAccessor* accessor, const Node* node);
};

#endif
