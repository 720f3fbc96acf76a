#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGCONTROLLERSORNPIRK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTCONFIGCONTROLLERSORNPIRK_H

#include "highlevel/ui/settings/PerCPUBoostConfigController.h"

#include <map>

class CPUBoostSettings;
class PerCPUBoostEditorSornPirk;
class QStackedWidget;
class SystemAccessor;

// The per-CPU boost page that Sorn and Pirk share: an editor per CPU, keyed by APIC ID as on
// Vesk. The node page's boostLock and AutoMode decide whether a save carries the hidden force
// bits along with CpbDis.
class PerCPUBoostConfigControllerSornPirk : public PerCPUBoostConfigController
{
    Q_OBJECT

public slots:
    // Gives the shown editor's boxes to every CPU of the list, writes and re-reads the model.
    // Throws std::runtime_error when no editor of the family is in view.
    void onSave(CPUTopology::CPUs& cpus) override;
    void onCancel() override;
    void onCPUSelected(const CPU* cpu) override;
    void onConfigLoaded() override;
    // A lock set keeps the force bits out of every save; a lock cleared changes nothing.
    void boostLock(bool enabled) override;
    // Automatic mode leaves the force bits to the hardware.
    void AutoMode(bool enabled) override;
    void onUpdateCPUs() override;

protected:
    typedef PerCPUBoostEditorSornPirk* (*NewEditor)(QWidget* parent, CPUBoostSettings* model, const CPU* cpu);

    // editorClass: the class name the family's editors have.
    PerCPUBoostConfigControllerSornPirk(SystemAccessor* systemAccessor, QWidget* parent, const char* editorClass);
    // One editor per CPU of the topology, made with the page's parent; the first CPU's shown.
    void makeEditors(QWidget* parent, NewEditor newEditor);

private:
    void refreshAll();
    void setForceEnabled(bool enabled);

    SystemAccessor* m_systemAccessor;
    std::map<int, QWidget*> m_editors;  // by APIC ID; owned by the stack
    QStackedWidget* m_stack;
    CPUBoostSettings* m_model;          // process-wide, not owned
    const char* m_editorClass;
};

#endif
