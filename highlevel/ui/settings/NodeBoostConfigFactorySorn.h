/*
 * Ties the Sorn family value to its node boost page. Constructing the factory is what registers
 * it, so an instance has to exist before a page is asked for.
 */
#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGFACTORYSORN_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGFACTORYSORN_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/settings/NodeBoostConfigController.h"
#include "highlevel/ui/settings/NodeBoostConfigParam.h"

class NodeBoostConfigFactorySorn : public FamilyFactory<NodeBoostConfigController, NodeBoostConfigParam>
{
public:
    NodeBoostConfigFactorySorn();
    NodeBoostConfigController* create(const NodeBoostConfigParam& param) override;
};

#endif
