#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATECONFIGCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATECONFIGCONTROLLER_H

#include "features/NBPStateTable.h"
#include "lowlevel/CPUTopology.h"

#include <QWidget>

class CPU;

// The "NB PState Settings" page of the settings dialog, made per family through
// FamilyFactory<NBPStateConfigController, NBPStateConfigParam> on machines with NB P-state
// tables.
class NBPStateConfigController : public QWidget
{
    Q_OBJECT

public:
    explicit NBPStateConfigController(QWidget* parent);

    // Returns when the shown settings may be saved; throws NBSettingsErr otherwise.
    virtual void validate() = 0;
    // The page's part of the check of a loaded configuration, made before any page takes it:
    // the stored counts against the machine and the file, and node 0's CPU threshold for NB
    // transitions (CorePStateSync), which a run and the Sorn and Pirk pages take, against its
    // range. Throws ConfigException naming what is wrong.
    virtual void checkStoredConfiguration();

signals:
    void reloadNBPStates();
    void nbConfigChanged();

public slots:
    virtual void onSave(CPUTopology::CPUs& cpus) = 0;
    virtual void onCancel() = 0;
    virtual void onCPUSelected(const CPU* cpu) = 0;
    virtual void onConfigLoaded() = 0;
    virtual void onnbpstatesLoaded(NBPStateTable::NBPStateTableList* tables) = 0;
    virtual void OnConfigMadeVisible() = 0;
};

#endif
