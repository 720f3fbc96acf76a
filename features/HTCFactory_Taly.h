#ifndef VANTREL_FEATURES_HTCFACTORY_TALY_H
#define VANTREL_FEATURES_HTCFACTORY_TALY_H

#include "app/FamilyFactory.h"
#include "features/HTC.h"

#include <utility>

class Node;
class PCI;

// Makes the Taly view of a node for Taly.
class HTCFactory_Taly : public FamilyFactory<HTC, std::pair<const PCI*, const Node*>>
{
public:
    HTCFactory_Taly();
    HTC* create(const std::pair<const PCI*, const Node*>& param) override;
};

#endif
