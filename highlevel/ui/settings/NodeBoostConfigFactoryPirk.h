#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGFACTORYPIRK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGFACTORYPIRK_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/settings/NodeBoostConfigController.h"
#include "highlevel/ui/settings/NodeBoostConfigParam.h"

// Family value of Pirk only: Pirk2 processors have no boost page.
class NodeBoostConfigFactoryPirk : public FamilyFactory<NodeBoostConfigController, NodeBoostConfigParam>
{
public:
    NodeBoostConfigFactoryPirk();
    NodeBoostConfigController* create(const NodeBoostConfigParam& param) override;
};

#endif
