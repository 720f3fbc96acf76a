#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGCONTROLLERMURE_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGCONTROLLERMURE_H

#include "highlevel/ui/editors/PStateConfigPage.h"

class SystemAccessor;

// The Mure "PState Configuration" page: the page of the indexed families over the Mure edit
// views and P-states, with the Mure P-state's fields stored in the configuration.
class PStateConfigControllerMure : public PStateConfigPage
{
    Q_OBJECT

public:
    PStateConfigControllerMure(SystemAccessor* accessor, CorePStateTable::CorePStateTableList* tables,
                               QWidget* parent);

    void savePState(CorePState* pstate, const std::string& root, int table, int pstateIndex) override;
    void loadPState(CorePState* pstate, const std::string& root, int table, int pstateIndex) override;

private:
    struct Types;
};

#endif
