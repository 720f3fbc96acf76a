#ifndef VANTREL_FEATURES_HTCFACTORY_CADI_H
#define VANTREL_FEATURES_HTCFACTORY_CADI_H

#include "app/FamilyFactory.h"
#include "features/HTC.h"

#include <utility>

class Node;
class PCI;

// Makes the Cadi view of a node for Cadi Mure.
class HTCFactory_Cadi : public FamilyFactory<HTC, std::pair<const PCI*, const Node*>>
{
public:
    HTCFactory_Cadi();
    HTC* create(const std::pair<const PCI*, const Node*>& param) override;
};

#endif
