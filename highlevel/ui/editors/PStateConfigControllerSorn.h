#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGCONTROLLERSORN_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGCONTROLLERSORN_H

#include "highlevel/ui/editors/PStateConfigPage.h"

class SystemAccessor;

// The Sorn "PState Configuration" page: the page of the indexed families over the Sorn edit
// views and P-states, with the Sorn P-state's fields stored in the configuration.
class PStateConfigControllerSorn : public PStateConfigPage
{
    Q_OBJECT

public:
    PStateConfigControllerSorn(SystemAccessor* accessor, CorePStateTable::CorePStateTableList* tables,
                               QWidget* parent);

    void savePState(CorePState* pstate, const std::string& root, int table, int pstateIndex) override;
    void loadPState(CorePState* pstate, const std::string& root, int table, int pstateIndex) override;

private:
    struct Types;
};

#endif
