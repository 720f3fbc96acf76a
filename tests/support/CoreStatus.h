#ifndef VANTREL_TESTS_SUPPORT_CORESTATUS_H
#define VANTREL_TESTS_SUPPORT_CORESTATUS_H

// What a simulated core runs, read as software reads it (a status read lets a pending request
// settle): its software P-state number (C001_0063[2:0]), its hardware P-state number
// (C001_0071[18:16]) and whether the COF/VID fields it reports are those its P-state register
// of that number holds now.

#include "platform/sim/Machine.h"

#include <cstdint>

class CoreStatus
{
public:
    CoreStatus(sim::Machine& machine, int cpu);

    unsigned softwareNumber() const { return m_softwareNumber; }
    int hardwareIndex() const { return m_hardwareIndex; }
    // The P-state register of that hardware number, as it stands.
    uint64_t pstateRegister() const { return m_register; }
    bool runsItsRegisterValues() const;

private:
    sim::Machine& m_machine;
    unsigned m_softwareNumber = 0;
    int m_hardwareIndex = 0;
    uint64_t m_status = 0;
    uint64_t m_register = 0;
};

#endif
