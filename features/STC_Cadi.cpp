/*
 * Configures STC_Common with this family's coverage, limit ceiling and enable bit.
 */
#include "features/STC_Cadi.h"

STC_Cadi::STC_Cadi(const PCI* pci, const Node* node)
    : STC_Common(pci, node, PStateLimitOnly, PSTATE_LIMIT_CEILING, PSTATE_LIMIT_ENABLE_BIT)
{
}
