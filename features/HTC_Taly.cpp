#include "features/HTC_Taly.h"

HTC_Taly::HTC_Taly(const PCI* pci, const Node* node)
    : HTC_Common(pci, node, PSTATE_LIMIT_CEILING)
{
}
