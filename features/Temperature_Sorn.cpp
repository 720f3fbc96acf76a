/*
 * Turns the range flag on for the shared temperature decoding.
 */
#include "features/Temperature_Sorn.h"

Temperature_Sorn::Temperature_Sorn(const PCI* pci, const Node* node)
    : Temperature_Common(pci, node, HAS_RANGE_FLAG)
{
}
