#ifndef VANTREL_FEATURES_TEMPERATUREFACTORY_PIRK_H
#define VANTREL_FEATURES_TEMPERATUREFACTORY_PIRK_H

#include "app/FamilyFactory.h"
#include "features/Temperature.h"

#include <utility>

class Node;
class PCI;

// Makes the Pirk view of a node for Pirk Pirk2.
class TemperatureFactory_Pirk : public FamilyFactory<Temperature, std::pair<const PCI*, const Node*>>
{
public:
    TemperatureFactory_Pirk();
    Temperature* create(const std::pair<const PCI*, const Node*>& param) override;
};

#endif
