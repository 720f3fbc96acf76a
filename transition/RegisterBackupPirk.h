#ifndef VANTREL_TRANSITION_REGISTERBACKUPPIRK_H
#define VANTREL_TRANSITION_REGISTERBACKUPPIRK_H

#include "transition/RegisterBackupSornPirk.h"

// The Pirk backup: the five P-state MSRs C001_0064-C001_0068.
class RegisterBackupPirk : public RegisterBackupSornPirk
{
public:
    static constexpr uint32_t MSR_LAST_PSTATE = 0xC0010068u;

    explicit RegisterBackupPirk(SystemAccessor* accessor);
};

#endif
