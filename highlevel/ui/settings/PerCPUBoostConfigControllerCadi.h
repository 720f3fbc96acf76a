#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGCONTROLLERCADI_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGCONTROLLERCADI_H

#include "highlevel/ui/settings/PerCPUBoostConfigController.h"

#include <map>
#include <utility>

class CPUBoostSettings;
class QStackedWidget;
class SystemAccessor;

// The per-CPU boost page of Cadi: a CpbDis editor per CPU, keyed by (node id, core number
// within the node), so the CPUs of every node have their own editors. The node page's lock
// and mode mean nothing here.
class PerCPUBoostConfigControllerCadi : public PerCPUBoostConfigController
{
    Q_OBJECT

public:
    PerCPUBoostConfigControllerCadi(SystemAccessor* systemAccessor, QWidget* parent);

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
    typedef std::pair<unsigned int, unsigned int> Key;  // node id, core number

    static Key keyOf(const CPU& cpu);
    void refreshAll();

    SystemAccessor* m_systemAccessor;
    std::map<Key, QWidget*> m_editors;  // owned by the stack
    QStackedWidget* m_stack;
    CPUBoostSettings* m_model;          // process-wide, not owned
};

#endif
