#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONTIMINGREGISTERSSORN_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONTIMINGREGISTERSSORN_H

#include "highlevel/ui/settings/TransitionTimingRegistersSornPirk.h"

// The P-state transition timing fields of D18F3xD8 of one Sorn node.
class TransitionTimingRegistersSorn : public TransitionTimingRegistersSornPirk
{
public:
    TransitionTimingRegistersSorn(SystemAccessor* accessor, const Node* node);
};

#endif
