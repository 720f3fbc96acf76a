/*
 * Fixes the shared temperature view to unshifted readings; only the constant and constructor
 * differ from the base.
 */
#ifndef VANTREL_FEATURES_TEMPERATURE_VESK_H
#define VANTREL_FEATURES_TEMPERATURE_VESK_H

#include "features/Temperature_Common.h"

// Vesk reported temperature.
class Temperature_Vesk : public Temperature_Common
{
public:
    static constexpr bool HAS_RANGE_FLAG = false;

    Temperature_Vesk(const PCI* pci, const Node* node);
};

#endif
