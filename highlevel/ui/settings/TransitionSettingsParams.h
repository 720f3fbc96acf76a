#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSPARAMS_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSPARAMS_H

#include "pstates/CorePStateTable.h"

class QWidget;
class SystemAccessor;

// What a family's transition-settings page is made from (nothing owned).
struct TransitionSettingsParams
{
    SystemAccessor* systemAccessor;
    CorePStateTable::CorePStateTableList* tables;
    QWidget* parent;
};

#endif
