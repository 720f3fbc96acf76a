/*
 * Edits the boost fields of node 0 through a single editor that stays in view whichever CPU is
 * selected. A save takes the editor's values into the model, writes them, reads them back and then
 * emits saveCPUs. Cancel and a configuration load both refill the editor from the model without
 * calling readNodeBoost.
 */
#include "highlevel/ui/settings/NodeBoostConfigControllerVesk.h"

#include "app/FamilyFactory.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsErr.h"
#include "features/CPUBoostSettingsParams.h"
#include "highlevel/ui/settings/NodeBoostEditorVesk.h"

#include <QHBoxLayout>
#include <QStackedWidget>

#include <stdexcept>

NodeBoostConfigControllerVesk::NodeBoostConfigControllerVesk(SystemAccessor* systemAccessor, QWidget* parent)
    : NodeBoostConfigController(parent), m_systemAccessor(systemAccessor), m_stack(new QStackedWidget(this)),
      m_model(FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(
          *systemAccessor, CPUBoostSettingsParams{systemAccessor}))
{
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    NodeBoostEditorVesk* editor = new NodeBoostEditorVesk(parent, m_model);
    m_editors[0] = editor;
    // The stack takes the editor over from parent and, as its first widget, shows it; the later
    // casts of the current widget count on this.
    m_stack->addWidget(editor);
}

void NodeBoostConfigControllerVesk::apply(CPUTopology::CPUs& cpus)
{
    NodeBoostEditorVesk* editor = qobject_cast<NodeBoostEditorVesk*>(m_stack->currentWidget());
    if (!editor)
        throw std::runtime_error("No NodeBoostEditorVesk on Widget Stack");
    editor->saveToModel();
    try {
        m_model->writeNodeBoost();
    } catch (const CPUBoostSettingsErr&) {
        // The editor shows the model again and the exception goes on to the caller; saveCPUs is
        // not emitted, so the per-CPU save does not follow.
        editor->loadFromModel();
        throw;
    }
    m_model->readNodeBoost();
    editor->loadFromModel();
    // The fields belong to node 0 whatever is ticked; the list only goes on.
    emit saveCPUs(cpus);
}

void NodeBoostConfigControllerVesk::onCancel()
{
    static_cast<NodeBoostEditorVesk*>(m_stack->currentWidget())->loadFromModel();
}

void NodeBoostConfigControllerVesk::onCPUSelected(const CPU*)
{
    // The single editor serves every CPU.
}

void NodeBoostConfigControllerVesk::onConfigLoaded()
{
    static_cast<NodeBoostEditorVesk*>(m_stack->currentWidget())->loadFromModel();
}

void NodeBoostConfigControllerVesk::onChange() {}
