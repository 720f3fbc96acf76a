#ifndef VANTREL_FEATURES_TEMPERATURE_PIRK_H
#define VANTREL_FEATURES_TEMPERATURE_PIRK_H

#include "features/Temperature_Common.h"

// Pirk reported temperature: the range flag (bit 19) puts the reading 49 degrees lower.
class Temperature_Pirk : public Temperature_Common
{
public:
    static constexpr bool HAS_RANGE_FLAG = true;

    Temperature_Pirk(const PCI* pci, const Node* node);
};

#endif
