#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGFLOW_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGFLOW_H

#include "lowlevel/CPUTopology.h"
#include "pstates/CorePStateTable.h"

class CPU;

// What a "PState Configuration" page does, as PStateConfigPage calls it: the page's slots
// hand their work to the flow that PStateConfigForm<Types> writes once for every family.
class PStateConfigFlow
{
public:
    virtual ~PStateConfigFlow() = default;

    // Makes the page's widgets and stores its first keys; called once, by the page.
    virtual void build() = 0;
    virtual bool needsReload() const = 0;
    virtual void onSave(CPUTopology::CPUs& cpus) = 0;
    virtual void onCancel() = 0;
    virtual void onPStatesUpdated(CorePStateTable::CorePStateTableList* pstates) = 0;
    virtual void onCPUSelected(const CPU* cpu) = 0;
    virtual void onConfigLoaded() = 0;
    virtual void allowUnfusedValuesToggled(bool allow) = 0;
    virtual void saveSystemPStateTables() = 0;
    virtual void restoreSystemPStateTables() = 0;
    virtual void applyToHardware() = 0;
    virtual bool acceptsStoredTables() = 0;
    virtual void checkStoredConfiguration() = 0;
};

#endif
