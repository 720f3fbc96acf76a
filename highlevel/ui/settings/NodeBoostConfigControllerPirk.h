#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGCONTROLLERPIRK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGCONTROLLERPIRK_H

#include "highlevel/ui/settings/NodeBoostConfigControllerSornPirk.h"

// The node boost page of Pirk, over the Pirk boost model.
class NodeBoostConfigControllerPirk : public NodeBoostConfigControllerSornPirk
{
    Q_OBJECT

public:
    NodeBoostConfigControllerPirk(SystemAccessor* systemAccessor, QWidget* parent);
};

#endif
