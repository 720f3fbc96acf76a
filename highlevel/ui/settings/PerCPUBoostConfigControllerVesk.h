#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGCONTROLLERVESK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGCONTROLLERVESK_H

#include "highlevel/ui/settings/PerCPUBoostConfigController.h"

#include <map>

class CPUBoostSettings;
class QStackedWidget;
class SystemAccessor;

// The per-CPU boost page of Vesk: a CpbDis editor per CPU, keyed by APIC ID so that every
// CPU of a machine with several nodes has its own reachable editor.
class PerCPUBoostConfigControllerVesk : public PerCPUBoostConfigController
{
    Q_OBJECT

public:
    PerCPUBoostConfigControllerVesk(SystemAccessor* systemAccessor, QWidget* parent);

public slots:
    // Gives the shown editor's box to every CPU of the list, writes and re-reads the model.
    // Throws std::runtime_error when no editor is in view.
    void onSave(CPUTopology::CPUs& cpus) override;
    void onCancel() override;
    void onCPUSelected(const CPU* cpu) override;
    void onConfigLoaded() override;
    void boostLock(bool enabled) override;
    void AutoMode(bool enabled) override;
    void onUpdateCPUs() override;

private:
    void refreshAll();

    SystemAccessor* m_systemAccessor;
    std::map<int, QWidget*> m_editors;  // by APIC ID; owned by the stack
    QStackedWidget* m_stack;
    CPUBoostSettings* m_model;          // process-wide, not owned
};

#endif
