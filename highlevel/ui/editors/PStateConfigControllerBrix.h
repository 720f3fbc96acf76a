#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGCONTROLLERBRIX_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGCONTROLLERBRIX_H

#include "highlevel/ui/editors/PStateConfigController.h"

#include <map>

class PStateEditControllerBrix;
class QStackedWidget;
class SystemAccessor;

// The Brix "PState Configuration" page: one edit view per node (a Brix P-state applies to its
// whole node), on the node's first table, saved to the ticked CPUs' tables and to the
// configuration (no size key: the stored array is the table). Brix has no P-state registers:
// the page writes none and keeps no snapshot; the tables reach the processor through the
// FID/VID requests of the transition engine.
class PStateConfigControllerBrix : public PStateConfigController
{
    Q_OBJECT

public:
    PStateConfigControllerBrix(SystemAccessor* accessor, CorePStateTable::CorePStateTableList* tables,
                               QWidget* parent);
    ~PStateConfigControllerBrix() override;

    bool needsReload() override;
    // No register snapshot is kept.
    bool restoresRegistersOnLoad() const override { return false; }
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
    void savePState(CorePState* pstate, const std::string& root, int table, int pstateIndex) override;
    void loadPState(CorePState* pstate, const std::string& root, int table, int pstateIndex) override;

private:
    void writeInitialKeys();
    void storeTable(int t, const CorePStateTable* table);
    void storeSource();
    void loadCustomTables();
    void loadCustomTable(CorePStateTable* table, int t);

    SystemAccessor* accessor;
    CorePStateTable::CorePStateTableList* tables;
    std::map<const CPU*, PStateEditControllerBrix*> pages;
    QStackedWidget* stack;
    bool allowUnfusedValues;
};

#endif
