#ifndef VANTREL_FEATURES_STCFACTORY_SORN_H
#define VANTREL_FEATURES_STCFACTORY_SORN_H

#include "app/FamilyFactory.h"
#include "features/STC.h"

#include <utility>

class Node;
class PCI;

// Makes the Sorn view of a node for Sorn.
class STCFactory_Sorn : public FamilyFactory<STC, std::pair<const PCI*, const Node*>>
{
public:
    STCFactory_Sorn();
    STC* create(const std::pair<const PCI*, const Node*>& param) override;
};

#endif
