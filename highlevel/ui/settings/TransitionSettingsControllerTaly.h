#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLERTALY_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLERTALY_H

#include "highlevel/ui/settings/TransitionSettingsController.h"
#include "highlevel/ui/settings/TransitionTimingRegistersTaly.h"

class SystemAccessor;
class TimingWriteFailures;

namespace Ui {
class TransitionSettingsViewTaly;
}

// The Taly transition settings page: VSSlamTime and AltVidSlamTime of node 0's D18F3xD8,
// written by a save and, at once, by a configuration load.
class TransitionSettingsControllerTaly : public TransitionSettingsController
{
    Q_OBJECT

public:
    TransitionSettingsControllerTaly(SystemAccessor* accessor, CorePStateTable::CorePStateTableList* tables,
                                     QWidget* parent);
    ~TransitionSettingsControllerTaly() override;

    void readRegisters();
    void storeConfig();

public slots:
    void onSave(CPUTopology::CPUs& cpus) override;
    void onCancel() override;
    void onCPUSelected(const CPU* cpu) override;
    void onPStatesUpdated(CorePStateTable::CorePStateTableList* tables) override;
    void onConfigLoaded() override;
    void checkStoredConfiguration() const override;

private slots:
    void onChange();

private:
    void writeRegisters(int altVidSlamTime, int vsSlamTime, TimingWriteFailures& failures);

    TransitionTimingRegistersTaly m_registers;
    Ui::TransitionSettingsViewTaly* m_ui;
    // Whether the last read of D18F3xD8 succeeded: a load leaves fields without value alone.
    bool m_read = false;
};

#endif
