#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATECONFIGPARAM_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATECONFIGPARAM_H

#include "features/NBPStateTable.h"

class QWidget;
class SystemAccessor;

// What a family's NB P-state page is made from (nothing owned).
struct NBPStateConfigParam
{
    SystemAccessor* accessor;
    NBPStateTable::NBPStateTableList* tables;
    QWidget* parent;
};

#endif
