#ifndef VANTREL_FEATURES_TEMPERATUREFACTORY_TALY_H
#define VANTREL_FEATURES_TEMPERATUREFACTORY_TALY_H

#include "app/FamilyFactory.h"
#include "features/Temperature.h"

#include <utility>

class Node;
class PCI;

// Makes the Taly view of a node for Taly.
class TemperatureFactory_Taly : public FamilyFactory<Temperature, std::pair<const PCI*, const Node*>>
{
public:
    TemperatureFactory_Taly();
    Temperature* create(const std::pair<const PCI*, const Node*>& param) override;
};

#endif
