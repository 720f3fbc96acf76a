#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGCONTROLLERVESK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGCONTROLLERVESK_H

#include "highlevel/ui/settings/NodeBoostConfigController.h"

#include <map>

class CPUBoostSettings;
class QStackedWidget;
class SystemAccessor;

// The node boost page of Vesk: one editor, for node 0, whose D18F4x15C holds the boost
// fields of the whole processor. Emits only saveCPUs.
class NodeBoostConfigControllerVesk : public NodeBoostConfigController
{
    Q_OBJECT

public:
    NodeBoostConfigControllerVesk(SystemAccessor* systemAccessor, QWidget* parent);

    // Writes the node fields, shows the hardware again and hands the CPUs on to the per-CPU
    // page. Throws std::runtime_error without an editor in view; passes CPUBoostSettingsErr
    // on after showing the hardware.
    void apply(CPUTopology::CPUs& cpus) override;

signals:
    void updateCPUs();

public slots:
    void onCancel() override;
    void onCPUSelected(const CPU* cpu) override;
    void onConfigLoaded() override;
    void onChange();

private:
    SystemAccessor* m_systemAccessor;
    std::map<unsigned int, QWidget*> m_editors;  // by node id; owned by the stack
    QStackedWidget* m_stack;
    CPUBoostSettings* m_model;                   // process-wide, not owned
};

#endif
