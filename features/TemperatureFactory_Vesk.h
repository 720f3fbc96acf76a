#ifndef VANTREL_FEATURES_TEMPERATUREFACTORY_VESK_H
#define VANTREL_FEATURES_TEMPERATUREFACTORY_VESK_H

#include "app/FamilyFactory.h"
#include "features/Temperature.h"

#include <utility>

class Node;
class PCI;

// Makes the Vesk view of a node for Vesk.
class TemperatureFactory_Vesk : public FamilyFactory<Temperature, std::pair<const PCI*, const Node*>>
{
public:
    TemperatureFactory_Vesk();
    Temperature* create(const std::pair<const PCI*, const Node*>& param) override;
};

#endif
