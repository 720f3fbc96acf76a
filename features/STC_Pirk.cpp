/*
 * Selects P-state-limit-only coverage, so the other features throw STCError.
 */
#include "features/STC_Pirk.h"

STC_Pirk::STC_Pirk(const PCI* pci, const Node* node)
    : STC_Common(pci, node, PStateLimitOnly, PSTATE_LIMIT_CEILING, PSTATE_LIMIT_ENABLE_BIT)
{
}
