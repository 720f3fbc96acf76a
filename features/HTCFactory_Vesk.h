#ifndef VANTREL_FEATURES_HTCFACTORY_VESK_H
#define VANTREL_FEATURES_HTCFACTORY_VESK_H

#include "app/FamilyFactory.h"
#include "features/HTC.h"

#include <utility>

class Node;
class PCI;

// Makes the Vesk view of a node for Vesk.
class HTCFactory_Vesk : public FamilyFactory<HTC, std::pair<const PCI*, const Node*>>
{
public:
    HTCFactory_Vesk();
    HTC* create(const std::pair<const PCI*, const Node*>& param) override;
};

#endif
