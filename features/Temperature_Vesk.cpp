/*
 * Leaves the range flag off in the shared temperature decoding.
 */
#include "features/Temperature_Vesk.h"

Temperature_Vesk::Temperature_Vesk(const PCI* pci, const Node* node)
    : Temperature_Common(pci, node, HAS_RANGE_FLAG)
{
}
