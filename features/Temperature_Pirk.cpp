/*
 * Passes a true range flag, so the base honours bit 19.
 */
#include "features/Temperature_Pirk.h"

Temperature_Pirk::Temperature_Pirk(const PCI* pci, const Node* node)
    : Temperature_Common(pci, node, HAS_RANGE_FLAG)
{
}
