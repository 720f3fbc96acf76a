#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONTIMINGREGISTERSPIRK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONTIMINGREGISTERSPIRK_H

#include "highlevel/ui/settings/TransitionTimingRegistersSornPirk.h"

// The P-state transition timing fields of D18F3xD8 of one Pirk node.
class TransitionTimingRegistersPirk : public TransitionTimingRegistersSornPirk
{
public:
    TransitionTimingRegistersPirk(SystemAccessor* accessor, const Node* node);
};

#endif
