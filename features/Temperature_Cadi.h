/*
 * Fixes the shared temperature view to readings without a range flag; the reading and selecting
 * stay in Temperature_Common.
 */
#ifndef VANTREL_FEATURES_TEMPERATURE_CADI_H
#define VANTREL_FEATURES_TEMPERATURE_CADI_H

#include "features/Temperature_Common.h"

// Cadi and Mure reported temperature.
class Temperature_Cadi : public Temperature_Common
{
public:
    static constexpr bool HAS_RANGE_FLAG = false;

    Temperature_Cadi(const PCI* pci, const Node* node);
};

#endif
