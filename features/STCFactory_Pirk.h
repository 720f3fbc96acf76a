#ifndef VANTREL_FEATURES_STCFACTORY_PIRK_H
#define VANTREL_FEATURES_STCFACTORY_PIRK_H

#include "app/FamilyFactory.h"
#include "features/STC.h"

#include <utility>

class Node;
class PCI;

// Makes the Pirk view of a node for Pirk Pirk2.
class STCFactory_Pirk : public FamilyFactory<STC, std::pair<const PCI*, const Node*>>
{
public:
    STCFactory_Pirk();
    STC* create(const std::pair<const PCI*, const Node*>& param) override;
};

#endif
