/*
 * Hands its P-state ceiling of 7 to HTC_Common, which does the work.
 */
#include "features/HTC_Cadi.h"

HTC_Cadi::HTC_Cadi(const PCI* pci, const Node* node)
    : HTC_Common(pci, node, PSTATE_LIMIT_CEILING)
{
}
