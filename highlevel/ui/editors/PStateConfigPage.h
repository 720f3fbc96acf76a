#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGPAGE_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGPAGE_H

#include "highlevel/ui/editors/PStateConfigController.h"

#include <memory>

class PStateConfigFlow;

// The "PState Configuration" page of the indexed families (Vesk, Sorn, Pirk, Cadi, Mure): one
// edit view per core P-state table, saved to the ticked CPUs, to the configuration (with a
// snapshot of the registers under "System") and, unless useCOFVID is on, to the P-state
// registers. It holds the slots, which moc cannot take from a template, and hands them to its
// flow (a PStateConfigForm<Types>); a family's page gives the flow in its constructor and keeps
// its own stored fields (savePState, loadPState).
class PStateConfigPage : public PStateConfigController
{
    Q_OBJECT

public:
    ~PStateConfigPage() override;

    bool needsReload() override;
    bool acceptsStoredTables() override;
    void checkStoredConfiguration() override;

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

    // Writes every table to the P-state registers, then each node's PstateMaxVal over all its
    // tables.
    void applyToHardware();

protected:
    explicit PStateConfigPage(QWidget* parent);

    // Takes the family's flow and builds the page with it. The flow calls savePState, so this
    // runs in the family's constructor body.
    void build(std::unique_ptr<PStateConfigFlow> flow);

private:
    std::unique_ptr<PStateConfigFlow> flow;
};

#endif
