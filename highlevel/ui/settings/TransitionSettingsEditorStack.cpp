/*
 * Keeps one editor widget per node, both in a map and in a stacked widget, and brings a node's
 * editor to the front when one of its CPUs is selected. makeEditors() fills both containers
 * through addEditor(), which also routes each editor's change() to the page's own signal.
 * nodesOf() later uses the map to turn a CPU list into nodes.
 */
#include "highlevel/ui/settings/TransitionSettingsEditorStack.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

#include <QHBoxLayout>
#include <QStackedWidget>

#include <set>

TransitionSettingsEditorStack::TransitionSettingsEditorStack(QWidget* parent)
    : TransitionSettingsController(parent), m_stack(new QStackedWidget(this))
{
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
}

void TransitionSettingsEditorStack::addEditor(const Node* node, QWidget* editor)
{
    m_editors[node] = editor;
    connect(editor, SIGNAL(change()), this, SLOT(onChange()));
    m_stack->addWidget(editor);
}

void TransitionSettingsEditorStack::makeEditors(SystemAccessor* accessor, NewEditor newEditor)
{
    for (const Node* node : accessor->topology()->nodes())
        addEditor(node, newEditor(accessor, node, m_stack));
}

QWidget* TransitionSettingsEditorStack::shownEditor() const
{
    return m_stack->currentWidget();
}

std::vector<const Node*> TransitionSettingsEditorStack::nodesOf(const CPUTopology::CPUs& cpus) const
{
    // CPUs on nodes 0, 0, 1 give nodes 0, 1: insert() reports false for a node already seen.
    std::vector<const Node*> nodes;
    std::set<const Node*> seen;
    for (const CPU* cpu : cpus)
        if (m_editors.count(cpu->node) && seen.insert(cpu->node).second)
            nodes.push_back(cpu->node);
    return nodes;
}

void TransitionSettingsEditorStack::onCPUSelected(const CPU* cpu)
{
    // A null CPU, or one whose node has no editor, leaves the view as it was.
    auto editor = cpu ? m_editors.find(cpu->node) : m_editors.end();
    if (editor != m_editors.end())
        m_stack->setCurrentWidget(editor->second);
}

void TransitionSettingsEditorStack::onChange()
{
    emit change();
}
