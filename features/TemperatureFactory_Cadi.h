#ifndef VANTREL_FEATURES_TEMPERATUREFACTORY_CADI_H
#define VANTREL_FEATURES_TEMPERATUREFACTORY_CADI_H

#include "app/FamilyFactory.h"
#include "features/Temperature.h"

#include <utility>

class Node;
class PCI;

// Makes the Cadi view of a node for Cadi Mure.
class TemperatureFactory_Cadi : public FamilyFactory<Temperature, std::pair<const PCI*, const Node*>>
{
public:
    TemperatureFactory_Cadi();
    Temperature* create(const std::pair<const PCI*, const Node*>& param) override;
};

#endif
