#ifndef VANTREL_FEATURES_TEMPERATURE_SORN_H
#define VANTREL_FEATURES_TEMPERATURE_SORN_H

#include "features/Temperature_Common.h"

// Sorn reported temperature: the range flag (bit 19) puts the reading 49 degrees lower.
class Temperature_Sorn : public Temperature_Common
{
public:
    static constexpr bool HAS_RANGE_FLAG = true;

    Temperature_Sorn(const PCI* pci, const Node* node);
};

#endif
