/*
 * Ties the Cadi family value to its node boost page. Constructing the factory is what registers
 * it, so an instance has to exist before a page is asked for.
 */
#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGFACTORYCADI_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGFACTORYCADI_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/settings/NodeBoostConfigController.h"
#include "highlevel/ui/settings/NodeBoostConfigParam.h"

class NodeBoostConfigFactoryCadi : public FamilyFactory<NodeBoostConfigController, NodeBoostConfigParam>
{
public:
    NodeBoostConfigFactoryCadi();
    NodeBoostConfigController* create(const NodeBoostConfigParam& param) override;
};

#endif
