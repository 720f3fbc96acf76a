/*
 * Adds to the common view the local P-state limit, read from a second register and never written
 * here.
 */
#include "features/HTC_Pirk.h"

#include "features/ThermalRegister.h"
#include "pstates/Register.h"

HTC_Pirk::HTC_Pirk(const PCI* pci, const Node* node)
    : HTC_Common(pci, node, PSTATE_LIMIT_CEILING)
{
}

unsigned int HTC_Pirk::lhtcPStateLimit() const
{
    unsigned int limit = 0;
    readLhtcPStateLimit(limit);
    return limit;
}

bool HTC_Pirk::readLhtcPStateLimit(unsigned int& limit) const
{
    bool ok = false;
    Register<unsigned int> reg;
    *reg.data() = ThermalRegister(pci, node, D18F3x138).readExtended(&ok);
    // Uses the same bits as the common limit: 0x50000000 gives 5.
    limit = reg.getField(PSTATE_LIMIT_SHIFT, PSTATE_LIMIT_MASK);
    return ok;
}
