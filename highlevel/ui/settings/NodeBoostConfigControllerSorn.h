#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGCONTROLLERSORN_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGCONTROLLERSORN_H

#include "highlevel/ui/settings/NodeBoostConfigControllerSornPirk.h"

// The node boost page of Sorn, over the Sorn boost model.
class NodeBoostConfigControllerSorn : public NodeBoostConfigControllerSornPirk
{
    Q_OBJECT

public:
    NodeBoostConfigControllerSorn(SystemAccessor* systemAccessor, QWidget* parent);
};

#endif
