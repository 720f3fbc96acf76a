#include "highlevel/ui/settings/TransitionSettingsControllerCadi.h"

#include "highlevel/ui/settings/TransitionSettingsEditorCadi.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"

#include <QHBoxLayout>
#include <QStackedWidget>

#include <set>

namespace {

TransitionSettingsEditorCadi* editorOf(QWidget* widget)
{
    return static_cast<TransitionSettingsEditorCadi*>(widget);
}

} // namespace

TransitionSettingsControllerCadi::TransitionSettingsControllerCadi(SystemAccessor* accessor,
                                                                   CorePStateTable::CorePStateTableList*,
                                                                   QWidget* parent)
    : TransitionSettingsController(parent), m_stack(new QStackedWidget(this))
{
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    for (const Node* node : accessor->topology()->nodes()) {
        TransitionSettingsEditorCadi* editor = new TransitionSettingsEditorCadi(accessor, node, m_stack);
        m_editors[node] = editor;
        connect(editor, SIGNAL(change()), this, SLOT(onChange()));
        m_stack->addWidget(editor);
    }
}

// The shown editor's value goes to the nodes of the listed CPUs; a page without editors does
// nothing. Every editor then shows its register again.
void TransitionSettingsControllerCadi::onSave(CPUTopology::CPUs& cpus)
{
    TransitionSettingsEditorCadi* source = editorOf(m_stack->currentWidget());
    if (!source)
        return;
    std::set<const Node*> written;
    for (const CPU* cpu : cpus)
        if (cpu->node && m_editors.count(cpu->node) && written.insert(cpu->node).second)
            source->writeRegisters(cpu->node);
    onCancel();
}

void TransitionSettingsControllerCadi::onCancel()
{
    for (auto& entry : m_editors)
        editorOf(entry.second)->readRegisters();
}

void TransitionSettingsControllerCadi::onCPUSelected(const CPU* cpu)
{
    auto editor = cpu ? m_editors.find(cpu->node) : m_editors.end();
    if (editor != m_editors.end())
        m_stack->setCurrentWidget(editor->second);
}

void TransitionSettingsControllerCadi::onPStatesUpdated(CorePStateTable::CorePStateTableList*)
{
}

void TransitionSettingsControllerCadi::onConfigLoaded()
{
    for (auto& entry : m_editors)
        editorOf(entry.second)->loadConfig();
}

void TransitionSettingsControllerCadi::onChange()
{
    emit change();
}
