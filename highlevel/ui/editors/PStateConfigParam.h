#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGPARAM_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGPARAM_H

#include "pstates/CorePStateTable.h"

class QWidget;
class SystemAccessor;

// What a family's P-state page is made from (nothing owned).
struct PStateConfigParam
{
    SystemAccessor* accessor;
    CorePStateTable::CorePStateTableList* tables;
    QWidget* parent;
};

#endif
