#ifndef VANTREL_FEATURES_HTCFACTORY_SORN_H
#define VANTREL_FEATURES_HTCFACTORY_SORN_H

#include "app/FamilyFactory.h"
#include "features/HTC.h"

#include <utility>

class Node;
class PCI;

// Makes the Sorn view of a node for Sorn.
class HTCFactory_Sorn : public FamilyFactory<HTC, std::pair<const PCI*, const Node*>>
{
public:
    HTCFactory_Sorn();
    HTC* create(const std::pair<const PCI*, const Node*>& param) override;
};

#endif
