#ifndef VANTREL_FEATURES_STCFACTORY_VESK_H
#define VANTREL_FEATURES_STCFACTORY_VESK_H

#include "app/FamilyFactory.h"
#include "features/STC.h"

#include <utility>

class Node;
class PCI;

// Makes the Vesk view of a node for Vesk.
class STCFactory_Vesk : public FamilyFactory<STC, std::pair<const PCI*, const Node*>>
{
public:
    STCFactory_Vesk();
    STC* create(const std::pair<const PCI*, const Node*>& param) override;
};

#endif
