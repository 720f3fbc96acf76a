#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGCONTROLLERPIRK_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGCONTROLLERPIRK_H

#include "highlevel/ui/editors/PStateConfigPage.h"

class SystemAccessor;

// The Pirk "PState Configuration" page: the page of the indexed families over the Pirk edit
// views and P-states, with the Pirk P-state's fields stored in the configuration.
class PStateConfigControllerPirk : public PStateConfigPage
{
    Q_OBJECT

public:
    PStateConfigControllerPirk(SystemAccessor* accessor, CorePStateTable::CorePStateTableList* tables,
                               QWidget* parent);

    void savePState(CorePState* pstate, const std::string& root, int table, int pstateIndex) override;
    void loadPState(CorePState* pstate, const std::string& root, int table, int pstateIndex) override;

private:
    struct Types;
};

#endif
