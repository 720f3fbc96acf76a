/*
 * Passes a false range flag, so the base ignores bit 19.
 */
#include "features/Temperature_Cadi.h"

Temperature_Cadi::Temperature_Cadi(const PCI* pci, const Node* node)
    : Temperature_Common(pci, node, HAS_RANGE_FLAG)
{
}
