#ifndef VANTREL_FEATURES_STCFACTORY_TALY_H
#define VANTREL_FEATURES_STCFACTORY_TALY_H

#include "app/FamilyFactory.h"
#include "features/STC.h"

#include <utility>

class Node;
class PCI;

// Makes the Taly view of a node for Taly.
class STCFactory_Taly : public FamilyFactory<STC, std::pair<const PCI*, const Node*>>
{
public:
    STCFactory_Taly();
    STC* create(const std::pair<const PCI*, const Node*>& param) override;
};

#endif
