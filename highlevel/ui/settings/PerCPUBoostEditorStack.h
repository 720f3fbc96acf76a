#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTEDITORSTACK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTEDITORSTACK_H

#include "highlevel/ui/settings/PerCPUBoostConfigController.h"

#include <map>
#include <utility>

class CPUBoostSettings;
class PerCPUBoostEditor;
class QStackedWidget;
class SystemAccessor;

// A per-CPU boost page made of one editor per CPU in a stack that follows the CPU selected in
// the dialog. A save gives the shown editor's boxes to every listed CPU, writes the model and
// re-reads it. The node page's lock and mode mean nothing here unless a family says otherwise.
class PerCPUBoostEditorStack : public PerCPUBoostConfigController
{
    Q_OBJECT

public slots:
    // Throws std::runtime_error when no editor is in view.
    void onSave(CPUTopology::CPUs& cpus) override;
    void onCancel() override;
    void onCPUSelected(const CPU* cpu) override;
    void onConfigLoaded() override;
    void boostLock(bool enabled) override;
    void AutoMode(bool enabled) override;
    void onUpdateCPUs() override;

protected:
    // Which editor serves a CPU: every CPU of a machine with several nodes has its own key.
    typedef std::pair<unsigned int, unsigned int> Key;
    typedef Key (*KeyOf)(const CPU& cpu);
    typedef PerCPUBoostEditor* (*NewEditor)(QWidget* parent, CPUBoostSettings* model, const CPU* cpu);
    typedef std::map<Key, PerCPUBoostEditor*> Editors;

    template <class Editor>
    static PerCPUBoostEditor* newEditor(QWidget* parent, CPUBoostSettings* model, const CPU* cpu)
    {
        return new Editor(parent, model, cpu);
    }

    PerCPUBoostEditorStack(SystemAccessor* systemAccessor, QWidget* parent);
    // One editor per CPU of the topology, made with the page's parent; the first CPU's shown.
    // Called by the family's constructor.
    void makeEditors(QWidget* parent, NewEditor newEditor, KeyOf keyOf = &byApicId);
    static Key byApicId(const CPU& cpu);
    const Editors& editors() const { return m_editors; }

private:
    void refreshAll();

    SystemAccessor* m_systemAccessor;
    Editors m_editors;             // owned by the stack
    KeyOf m_keyOf = &byApicId;
    QStackedWidget* m_stack;
    CPUBoostSettings* m_model;     // process-wide, not owned
};

#endif
