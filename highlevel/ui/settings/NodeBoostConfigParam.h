#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGPARAM_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGPARAM_H

class QWidget;
class SystemAccessor;

// What a family's node boost page is made from (nothing owned).
struct NodeBoostConfigParam
{
    SystemAccessor* systemAccessor;
    QWidget* parent;
};

#endif
