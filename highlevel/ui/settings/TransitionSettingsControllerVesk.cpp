#include "highlevel/ui/settings/TransitionSettingsControllerVesk.h"

#include "highlevel/ui/settings/TransitionSettingsEditorVesk.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"

#include <QHBoxLayout>
#include <QStackedWidget>

#include <set>

TransitionSettingsControllerVesk::TransitionSettingsControllerVesk(SystemAccessor* accessor,
                                                                   CorePStateTable::CorePStateTableList*,
                                                                   QWidget* parent)
    : TransitionSettingsController(parent), m_stack(new QStackedWidget(this))
{
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    for (const Node* node : accessor->topology()->nodes()) {
        TransitionSettingsEditorVesk* editor = new TransitionSettingsEditorVesk(accessor, node, m_stack);
        m_editors[node] = editor;
        connect(editor, SIGNAL(change()), this, SLOT(onChange()));
        m_stack->addWidget(editor);
    }
}

TransitionSettingsControllerVesk::~TransitionSettingsControllerVesk()
{
    m_editors.clear();
}

void TransitionSettingsControllerVesk::onSave(CPUTopology::CPUs& cpus)
{
    TransitionSettingsEditorVesk* source = static_cast<TransitionSettingsEditorVesk*>(m_stack->currentWidget());
    if (source) {
        std::set<const Node*> written;
        for (const CPU* cpu : cpus) {
            auto editor = m_editors.find(cpu->node);
            if (editor == m_editors.end() || !written.insert(cpu->node).second)
                continue;
            TransitionSettingsEditorVesk* target = static_cast<TransitionSettingsEditorVesk*>(editor->second);
            source->writeRegisters(target->registers());
            target->storeGfxNbPstateDisConfig(source);
        }
    }
    refreshEditors();
}

void TransitionSettingsControllerVesk::onCancel()
{
    refreshEditors();
}

void TransitionSettingsControllerVesk::refreshEditors()
{
    for (auto& entry : m_editors) {
        TransitionSettingsEditorVesk* editor = static_cast<TransitionSettingsEditorVesk*>(entry.second);
        editor->readRegisters();
        editor->loadGfxNbPstateDisConfig();
    }
}

void TransitionSettingsControllerVesk::onCPUSelected(const CPU* cpu)
{
    auto editor = cpu ? m_editors.find(cpu->node) : m_editors.end();
    if (editor != m_editors.end())
        m_stack->setCurrentWidget(editor->second);
}

void TransitionSettingsControllerVesk::onPStatesUpdated(CorePStateTable::CorePStateTableList*)
{
}

void TransitionSettingsControllerVesk::onConfigLoaded()
{
    for (auto& entry : m_editors) {
        TransitionSettingsEditorVesk* editor = static_cast<TransitionSettingsEditorVesk*>(entry.second);
        editor->loadConfig();
        editor->loadGfxNbPstateDisConfig();
    }
}

void TransitionSettingsControllerVesk::onChange()
{
    emit change();
}
