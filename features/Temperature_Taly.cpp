/*
 * Leaves the range flag off, so readings are never lowered.
 */
#include "features/Temperature_Taly.h"

Temperature_Taly::Temperature_Taly(const PCI* pci, const Node* node)
    : Temperature_Common(pci, node, HAS_RANGE_FLAG)
{
}
