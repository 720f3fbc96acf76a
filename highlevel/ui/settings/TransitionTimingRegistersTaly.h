#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONTIMINGREGISTERSTALY_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONTIMINGREGISTERSTALY_H

#include "highlevel/ui/settings/TransitionTimingRegisters.h"

// The P-state transition timing fields of D18F3xD8 of one Taly node.
class TransitionTimingRegistersTaly : public TransitionTimingRegisters
{
public:
    TransitionTimingRegistersTaly(SystemAccessor* accessor, const Node* node);

    unsigned altVidSlamTime(bool* ok = nullptr) const;   // F3xD8[6:4]
    unsigned vsSlamTime(bool* ok = nullptr) const;   // F3xD8[2:0]

    bool setAltVidSlamTime(int value);
    bool setVsSlamTime(int value);
};

#endif
