#ifndef VANTREL_FEATURES_STCFACTORY_CADI_H
#define VANTREL_FEATURES_STCFACTORY_CADI_H

#include "app/FamilyFactory.h"
#include "features/STC.h"

#include <utility>

class Node;
class PCI;

// Makes the Cadi view of a node for Cadi Mure.
class STCFactory_Cadi : public FamilyFactory<STC, std::pair<const PCI*, const Node*>>
{
public:
    STCFactory_Cadi();
    STC* create(const std::pair<const PCI*, const Node*>& param) override;
};

#endif
