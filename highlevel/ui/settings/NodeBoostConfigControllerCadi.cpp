/*
 * Shows and saves node boost values through one editor per node, all over one shared boost model.
 * Selecting a CPU only switches the editor in view, and apply saves from that editor. The model
 * reads the nodes again after a successful write and on cancel; a configuration load only
 * refreshes the editors from the model.
 */
#include "highlevel/ui/settings/NodeBoostConfigControllerCadi.h"

#include "app/FamilyFactory.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsErr.h"
#include "features/CPUBoostSettingsParams.h"
#include "highlevel/ui/settings/NodeBoostEditorCadi.h"
#include "lowlevel/CPU.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"

#include <QHBoxLayout>
#include <QStackedWidget>

#include <stdexcept>

NodeBoostConfigControllerCadi::NodeBoostConfigControllerCadi(SystemAccessor* systemAccessor, QWidget* parent)
    : NodeBoostConfigController(parent), m_systemAccessor(systemAccessor), m_stack(new QStackedWidget(this)),
      m_model(FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(
          *systemAccessor, CPUBoostSettingsParams{systemAccessor}))
{
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    // The stack shows the first node's editor until a CPU is selected.
    for (const Node* node : systemAccessor->topology()->nodes()) {
        NodeBoostEditorCadi* editor = new NodeBoostEditorCadi(node->id, m_stack, m_model);
        m_editors[unsigned(node->id)] = editor;
        m_stack->addWidget(editor);
    }
}

void NodeBoostConfigControllerCadi::apply(CPUTopology::CPUs& cpus)
{
    NodeBoostEditorCadi* editor = qobject_cast<NodeBoostEditorCadi*>(m_stack->currentWidget());
    if (!editor)
        throw std::runtime_error("No NodeBoostEditorCadi on Widget Stack");
    editor->saveToModel(cpus);
    try {
        m_model->writeNodeBoost();
    } catch (const CPUBoostSettingsErr&) {
        // Every editor is refreshed before updateCPUs goes out. The bare throw then passes the
        // same exception on, so saveCPUs is not emitted and the per-CPU page is not asked to save.
        loadAll();
        emit updateCPUs();
        throw;
    }
    // Read back first, so the editors show what the hardware holds rather than what was entered.
    // All are reloaded because the ticked CPUs may belong to nodes other than the one in view.
    m_model->readNodeBoost();
    loadAll();
    emit saveCPUs(cpus);
}

void NodeBoostConfigControllerCadi::onCancel()
{
    m_model->readNodeBoost();
    loadAll();
}

void NodeBoostConfigControllerCadi::onCPUSelected(const CPU* cpu)
{
    if (!cpu || !cpu->node)
        return;
    // A node id without an editor leaves the view as it is.
    std::map<unsigned int, QWidget*>::const_iterator it = m_editors.find(unsigned(cpu->node->id));
    if (it != m_editors.end())
        m_stack->setCurrentWidget(it->second);
}

// The dialog has had the model take the loaded configuration over: no hardware read here.
void NodeBoostConfigControllerCadi::onConfigLoaded()
{
    loadAll();
}

void NodeBoostConfigControllerCadi::onChange() {}

void NodeBoostConfigControllerCadi::loadAll()
{
    for (const auto& entry : m_editors)
        static_cast<NodeBoostEditorCadi*>(entry.second)->loadFromModel();
}
