#ifndef VANTREL_FEATURES_TEMPERATUREFACTORY_SORN_H
#define VANTREL_FEATURES_TEMPERATUREFACTORY_SORN_H

#include "app/FamilyFactory.h"
#include "features/Temperature.h"

#include <utility>

class Node;
class PCI;

// Makes the Sorn view of a node for Sorn.
class TemperatureFactory_Sorn : public FamilyFactory<Temperature, std::pair<const PCI*, const Node*>>
{
public:
    TemperatureFactory_Sorn();
    Temperature* create(const std::pair<const PCI*, const Node*>& param) override;
};

#endif
