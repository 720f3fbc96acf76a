#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGCONTROLLERTALY_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGCONTROLLERTALY_H

#include "highlevel/ui/editors/PStateConfigController.h"

#include <map>
#include <vector>

class PStateEditControllerTaly;
class QStackedWidget;
class SystemAccessor;

// The Taly "PState Configuration" page: one edit view per core P-state table, saved to the
// ticked CPUs and to the configuration (no size key: the stored array is the table) and, while
// usePStateControl is on, to the P-state registers, with a snapshot of the registers under
// "System", which a load writes back while usePStateControl is on.
class PStateConfigControllerTaly : public PStateConfigController
{
    Q_OBJECT

public:
    PStateConfigControllerTaly(SystemAccessor* accessor, CorePStateTable::CorePStateTableList* tables,
                               QWidget* parent);
    ~PStateConfigControllerTaly() override;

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
    void savePState(CorePState* pstate, const std::string& root, int table, int pstateIndex) override;
    void loadPState(CorePState* pstate, const std::string& root, int table, int pstateIndex) override;

    // Writes every table to the P-state registers, then each node's PstateMaxVal over all its
    // tables; whether each table was written, in list order.
    std::vector<bool> applyToHardware();

private:
    void writeInitialKeys();
    void storeTables();
    void storeTable(int t, const CorePStateTable* table);
    void loadCustomTables();
    static int registerLimit();
    void loadCustomTable(CorePStateTable* table, const CorePStateTable* registers, int t,
                         const std::vector<int>& indexes);
    bool hidesSource(CorePStateTable::Source source) const;
    bool hasFMaxWorkaround() const;
    void storeSource();

    SystemAccessor* accessor;
    CorePStateTable::CorePStateTableList* tables;
    std::map<const CPU*, PStateEditControllerTaly*> pages;
    QStackedWidget* stack;
    bool allowUnfusedValues;
    // Whether each table was written by the last applyToHardware, in list order.
    std::vector<bool> lastWritten;
    // A configuration load wrote its register snapshot and kept the tables' source: the tables
    // read again next hold what the registers hold, not what that source would put back.
    bool snapshotInForce = false;
};

#endif
