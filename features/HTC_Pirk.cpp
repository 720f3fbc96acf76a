#include "features/HTC_Pirk.h"

#include "features/ThermalRegister.h"
#include "pstates/Register.h"

HTC_Pirk::HTC_Pirk(const PCI* pci, const Node* node)
    : HTC_Common(pci, node, PSTATE_LIMIT_CEILING)
{
}

unsigned int HTC_Pirk::lhtcPStateLimit() const
{
    Register<unsigned int> reg;
    *reg.data() = ThermalRegister(pci, node, D18F3x138).readExtended();
    return reg.getField(PSTATE_LIMIT_SHIFT, PSTATE_LIMIT_MASK);
}
