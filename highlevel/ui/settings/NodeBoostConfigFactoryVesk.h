#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGFACTORYVESK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGFACTORYVESK_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/settings/NodeBoostConfigController.h"
#include "highlevel/ui/settings/NodeBoostConfigParam.h"

// Makes the Vesk page on processors of revision index 4 only (those with a boost model);
// whether the machine qualifies is decided at the first create and holds for the run.
class NodeBoostConfigFactoryVesk : public FamilyFactory<NodeBoostConfigController, NodeBoostConfigParam>
{
public:
    static constexpr int BOOST_REVISION = 4;

    NodeBoostConfigFactoryVesk();
    NodeBoostConfigController* create(const NodeBoostConfigParam& param) override;

    // Tests only: decide afresh at the next create.
    static void resetForTests();
};

#endif
