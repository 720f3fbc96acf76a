/*
 * Supplies Sorn's constants to STC_Common, which does all register work.
 */
#include "features/STC_Sorn.h"

STC_Sorn::STC_Sorn(const PCI* pci, const Node* node)
    : STC_Common(pci, node, PStateLimitOnly, PSTATE_LIMIT_CEILING, PSTATE_LIMIT_ENABLE_BIT)
{
}
