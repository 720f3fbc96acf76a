#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGCONTROLLERCADI_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGCONTROLLERCADI_H

#include "highlevel/ui/settings/NodeBoostConfigController.h"

#include <map>

class CPUBoostSettings;
class QStackedWidget;
class SystemAccessor;

// The node boost page of Cadi: one editor per node, the one of the selected CPU's node in
// view. A save gives the shown node's values to the node of every ticked CPU. Emits only
// saveCPUs and updateCPUs; Cadi has no boost mode, and its lock is read only.
class NodeBoostConfigControllerCadi : public NodeBoostConfigController
{
    Q_OBJECT

public:
    NodeBoostConfigControllerCadi(SystemAccessor* systemAccessor, QWidget* parent);

    // Writes the nodes, shows the hardware again and hands the CPUs on to the per-CPU page.
    // Throws std::runtime_error without an editor in view (a topology without nodes); after a
    // failed node write shows the model, emits updateCPUs and passes CPUBoostSettingsErr on.
    void apply(CPUTopology::CPUs& cpus) override;

signals:
    void saveCPUs(CPUTopology::CPUs& cpus);
    void boostLock(bool enabled);
    void AutoMode(bool enabled);
    void updateCPUs();

public slots:
    void onCancel() override;
    void onCPUSelected(const CPU* cpu) override;
    void onConfigLoaded() override;
    void onChange();

private:
    void loadAll();

    SystemAccessor* m_systemAccessor;
    std::map<unsigned int, QWidget*> m_editors;  // by node id; owned by the stack
    QStackedWidget* m_stack;
    CPUBoostSettings* m_model;                   // process-wide, not owned
};

#endif
