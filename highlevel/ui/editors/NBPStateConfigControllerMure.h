#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATECONFIGCONTROLLERMURE_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATECONFIGCONTROLLERMURE_H

#include "highlevel/ui/editors/NBPStateConfigControllerCadi.h"

// The NB page of Mure: Cadi's page over Mure's editors, each with the FastMstateDis bits of
// device 18h, and Mure's keys.
class NBPStateConfigControllerMure : public NBPStateConfigControllerCadi
{
    Q_OBJECT

public:
    NBPStateConfigControllerMure(SystemAccessor* accessor, NBPStateTable::NBPStateTableList* tables,
                                 QWidget* parent);
};

#endif
