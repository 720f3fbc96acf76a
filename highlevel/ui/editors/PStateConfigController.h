#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGCONTROLLER_H

#include "lowlevel/CPUTopology.h"
#include "pstates/CorePStateTable.h"

#include <QWidget>

#include <string>

class CPU;
class CorePState;

// The "PState Configuration" page of the settings dialog, made per family through
// FamilyFactory<PStateConfigController, PStateConfigParam>.
class PStateConfigController : public QWidget
{
    Q_OBJECT

public:
    explicit PStateConfigController(QWidget* parent);

    // Whether the owner must rebuild its tables from the P-state registers after a save.
    virtual bool needsReload() = 0;
    // Whether a configuration load writes the register snapshot stored under "System" back;
    // tables that the load does not replace must then be read again.
    virtual bool restoresRegistersOnLoad() const { return true; }
    // Whether the custom tables of a loaded configuration can be loaded as they are stored. When
    // they cannot, the page shows why (a box) and the whole load is refused: the receiver asks
    // before any page takes the load, and a page's own load asks again.
    virtual bool acceptsStoredTables() { return true; }
    // The page's part of the check of a loaded configuration, made before any page takes it:
    // reads every stored value the page's load will read, without changing a table or a
    // register, and checks the stored counts against the machine and the file. Throws
    // ConfigException naming what is wrong.
    virtual void checkStoredConfiguration() {}

signals:
    void change();
    void pstatesModified();
    void reloadPStates(CorePStateTable::Source source);

public slots:
    virtual void onSave(CPUTopology::CPUs& cpus) = 0;
    virtual void onCancel() = 0;
    virtual void onCPUSelected(const CPU* cpu) = 0;
    virtual void onPStatesUpdated(CorePStateTable::CorePStateTableList* pstates) = 0;
    virtual void onConfigLoaded() = 0;
    virtual void allowUnfusedValuesToggled(bool allow) = 0;

public:
    // The hardware tables as a snapshot under the root "System", and back.
    virtual void saveSystemPStateTables() = 0;
    virtual void restoreSystemPStateTables() = 0;
    virtual void savePState(CorePState* pstate, const std::string& root, int table, int pstateIndex) = 0;
    virtual void loadPState(CorePState* pstate, const std::string& root, int table, int pstateIndex) = 0;
};

#endif
