#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGCONTROLLERPIRK_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGCONTROLLERPIRK_H

#include "highlevel/ui/editors/PStateConfigController.h"

#include <memory>

class SystemAccessor;
template <class Types>
class PStateConfigForm;

// The Pirk "PState Configuration" page: one edit view per core P-state table, saved to the
// ticked CPUs, to the configuration (with a snapshot of the registers under "System") and,
// unless useCOFVID is on, to the P-state registers.
class PStateConfigControllerPirk : public PStateConfigController
{
    Q_OBJECT

public:
    PStateConfigControllerPirk(SystemAccessor* accessor, CorePStateTable::CorePStateTableList* tables,
                               QWidget* parent);
    ~PStateConfigControllerPirk() override;

    bool needsReload() override;

public slots:
    void onSave(CPUTopology::CPUs& cpus) override;
    void onCancel() override;
    void onPStatesUpdated(CorePStateTable::CorePStateTableList* pstates) override;
    void onCPUSelected(const CPU* cpu) override;
    void onChange();
    void onConfigLoaded() override;
    void allowUnfusedValuesToggled(bool allow) override;

public:
    void saveSystemPStateTables() override;
    void restoreSystemPStateTables() override;
    void savePState(CorePState* pstate, const std::string& root, int table, int pstateIndex) override;
    void loadPState(CorePState* pstate, const std::string& root, int table, int pstateIndex) override;

    // Writes every table to the P-state registers, then raises each node's PstateMaxVal to
    // cover the table.
    void applyToHardware();

private:
    struct Types;
    std::unique_ptr<PStateConfigForm<Types>> form;
};

#endif
