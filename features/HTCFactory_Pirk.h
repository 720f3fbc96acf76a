#ifndef VANTREL_FEATURES_HTCFACTORY_PIRK_H
#define VANTREL_FEATURES_HTCFACTORY_PIRK_H

#include "app/FamilyFactory.h"
#include "features/HTC.h"

#include <utility>

class Node;
class PCI;

// Makes the Pirk view of a node for Pirk Pirk2.
class HTCFactory_Pirk : public FamilyFactory<HTC, std::pair<const PCI*, const Node*>>
{
public:
    HTCFactory_Pirk();
    HTC* create(const std::pair<const PCI*, const Node*>& param) override;
};

#endif
