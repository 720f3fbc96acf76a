#ifndef VANTREL_TRANSITION_REGISTERBACKUPPIRK_H
#define VANTREL_TRANSITION_REGISTERBACKUPPIRK_H

#include "transition/RegisterBackupSornPirk.h"

// The Pirk backup: the eight P-state MSRs C001_0064-C001_006B. Pirk has five P-states, but its
// P-state page can enable and write every register up to C001_006B, so all eight are kept, as
// on Sorn, and a restore leaves none of them as the page left it.
class RegisterBackupPirk : public RegisterBackupSornPirk
{
public:
    static constexpr uint32_t MSR_LAST_PSTATE = 0xC001006Bu;

    explicit RegisterBackupPirk(SystemAccessor* accessor);
};

#endif
