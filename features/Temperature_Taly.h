/*
 * Fixes the shared temperature view to readings that ignore bit 19, leaving all register work to
 * the base.
 */
#ifndef VANTREL_FEATURES_TEMPERATURE_TALY_H
#define VANTREL_FEATURES_TEMPERATURE_TALY_H

#include "features/Temperature_Common.h"

// Taly reported temperature.
class Temperature_Taly : public Temperature_Common
{
public:
    static constexpr bool HAS_RANGE_FLAG = false;

    Temperature_Taly(const PCI* pci, const Node* node);
};

#endif
