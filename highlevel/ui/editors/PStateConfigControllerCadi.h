#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGCONTROLLERCADI_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGCONTROLLERCADI_H

#include "highlevel/ui/editors/PStateConfigPage.h"

class CorePStateCadi;
class SystemAccessor;

// The Cadi "PState Configuration" page: the page of the indexed families over the Cadi edit
// views and P-states, with the Cadi P-state's fields stored in the configuration.
class PStateConfigControllerCadi : public PStateConfigPage
{
    Q_OBJECT

public:
    PStateConfigControllerCadi(SystemAccessor* accessor, CorePStateTable::CorePStateTableList* tables,
                               QWidget* parent);

    void savePState(CorePState* pstate, const std::string& root, int table, int pstateIndex) override;
    void loadPState(CorePState* pstate, const std::string& root, int table, int pstateIndex) override;

    // The stored fields of a Cadi P-state, which Mure's P-states share in a VID field of
    // vidBits bits.
    static void saveFields(const CorePStateCadi& pstate, const std::string& root, int table, int pstateIndex);
    static void loadFields(CorePStateCadi& pstate, const std::string& root, int table, int pstateIndex,
                           unsigned vidBits);

private:
    struct Types;
};

#endif
