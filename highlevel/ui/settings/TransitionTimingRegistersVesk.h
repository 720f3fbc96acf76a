#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONTIMINGREGISTERSVESK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONTIMINGREGISTERSVESK_H

#include "highlevel/ui/settings/TransitionTimingRegisters.h"

// The P-state transition timing fields of one Vesk node: D18F3xA0, D18F3xD8 and D18F3xDC.
class TransitionTimingRegistersVesk : public TransitionTimingRegisters
{
public:
    TransitionTimingRegistersVesk(SystemAccessor* accessor, const Node* node);

    unsigned slamVidMode(bool* ok = nullptr) const;        // F3xA0[29]
    unsigned pllLockTime(bool* ok = nullptr) const;        // F3xA0[13:11]
    unsigned vsRampTime(bool* ok = nullptr) const;         // F3xD8[6:4]
    unsigned vsSlamTime(bool* ok = nullptr) const;         // F3xD8[2:0]
    unsigned altvidVSSlamTime(bool* ok = nullptr) const;   // F3xDC[31:29]
    unsigned slamTimeMode(bool* ok = nullptr) const;       // F3xDC[28:27]

    bool setSlamVidMode(bool slammed);
    bool setPllLockTime(int value);
    bool setVsRampTime(int value);
    bool setVsSlamTime(int value);
    bool setAltvidVSSlamTime(int value);
    bool setSlamTimeMode(int value);

    // Whether the node's processor has the AltVid fields: model 4, 5 or 6 from stepping 3 on.
    bool isAltVidSupported() const;
};

#endif
