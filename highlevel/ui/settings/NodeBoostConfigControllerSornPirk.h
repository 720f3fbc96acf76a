#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGCONTROLLERSORNPIRK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_NODEBOOSTCONFIGCONTROLLERSORNPIRK_H

#include "highlevel/ui/settings/NodeBoostConfigController.h"

#include <map>
#include <string>

class CPUBoostSettings;
class NodeBoostEditorSornPirk;
class QStackedWidget;
class SystemAccessor;

// The node boost page that Sorn and Pirk share: one editor, for node 0, over D18F4x15C and
// D18F4x110 and the model's boost mode. Unlike Vesk it tells the per-CPU page the lock and the
// mode (boostLock, AutoMode), the main window the mode in force after a write (AutoModeSet),
// and the per-CPU page to show the model again after a failed write (updateCPUs).
class NodeBoostConfigControllerSornPirk : public NodeBoostConfigController
{
    Q_OBJECT

public:
    // Writes the node fields, emits AutoModeSet with the mode in force, shows the hardware
    // again and hands the CPUs on to the per-CPU page. Throws std::runtime_error without the
    // family's editor in view; after a refused lock change shows the model, emits updateCPUs
    // and passes CPUBoostSettingsErr on.
    void apply(CPUTopology::CPUs& cpus) override;

    // For the editor: the page's own signals.
    void emitBoostLock(bool locked);
    void emitAutoMode(bool automatic);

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

protected:
    // editorClass: the class name the family's editor must have.
    NodeBoostConfigControllerSornPirk(SystemAccessor* systemAccessor, QWidget* parent, const char* editorClass);

    CPUBoostSettings* model() const { return m_model; }
    // Enters the family's editor under node 0 and shows it.
    void addEditor(NodeBoostEditorSornPirk* editor);

private:
    NodeBoostEditorSornPirk* shownEditor() const;

    SystemAccessor* m_systemAccessor;
    std::map<unsigned int, QWidget*> m_editors;  // by node id; owned by the stack
    QStackedWidget* m_stack;
    CPUBoostSettings* m_model;                   // process-wide, not owned
    const char* m_editorClass;
};

#endif
