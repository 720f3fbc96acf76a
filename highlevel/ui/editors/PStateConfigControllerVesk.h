#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGCONTROLLERVESK_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGCONTROLLERVESK_H

#include "highlevel/ui/editors/PStateConfigPage.h"

class SystemAccessor;

// The Vesk "PState Configuration" page: the page of the indexed families over the Vesk edit
// views and P-states, with the Vesk P-state's fields stored in the configuration.
class PStateConfigControllerVesk : public PStateConfigPage
{
    Q_OBJECT

public:
    PStateConfigControllerVesk(SystemAccessor* accessor, CorePStateTable::CorePStateTableList* tables,
                               QWidget* parent);

    void savePState(CorePState* pstate, const std::string& root, int table, int pstateIndex) override;
    void loadPState(CorePState* pstate, const std::string& root, int table, int pstateIndex) override;

private:
    struct Types;
};

#endif
