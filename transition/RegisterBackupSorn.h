#ifndef VANTREL_TRANSITION_REGISTERBACKUPSORN_H
#define VANTREL_TRANSITION_REGISTERBACKUPSORN_H

#include "transition/RegisterBackupSornPirk.h"

// The Sorn backup: the eight P-state MSRs C001_0064-C001_006B.
class RegisterBackupSorn : public RegisterBackupSornPirk
{
public:
    static constexpr uint32_t MSR_LAST_PSTATE = 0xC001006Bu;

    explicit RegisterBackupSorn(SystemAccessor* accessor);
};

#endif
