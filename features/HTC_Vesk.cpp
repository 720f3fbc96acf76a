#include "features/HTC_Vesk.h"

HTC_Vesk::HTC_Vesk(const PCI* pci, const Node* node)
    : HTC_Common(pci, node, PSTATE_LIMIT_CEILING)
{
}
