#include "highlevel/ui/settings/TransitionSettingsControllerBrix.h"

#include "highlevel/ui/settings/TransitionSettingsEditorBrix.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTableAppliesToCore.h"

#include <QHBoxLayout>
#include <QStackedWidget>

#include <set>

TransitionSettingsControllerBrix::TransitionSettingsControllerBrix(
    SystemAccessor* accessor, CorePStateTable::CorePStateTableList* tables, QWidget* parent)
    : TransitionSettingsController(parent), m_stack(new QStackedWidget(this))
{
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    for (const Node* node : accessor->topology()->nodes()) {
        TransitionSettingsEditorBrix* editor =
            new TransitionSettingsEditorBrix(accessor, tablesOf(node, tables), node->id, m_stack);
        m_editors[node] = editor;
        connect(editor, SIGNAL(change()), this, SLOT(onChange()));
        m_stack->addWidget(editor);
    }
}

TransitionSettingsControllerBrix::~TransitionSettingsControllerBrix() = default;

std::vector<CorePStateTable*> TransitionSettingsControllerBrix::tablesOf(
    const Node* node, const CorePStateTable::CorePStateTableList* tables)
{
    std::vector<CorePStateTable*> result;
    if (!tables || node->cpus.empty())
        return result;
    const CorePStateTableAppliesToCore appliesToFirstCPU(node->cpus.front());
    for (CorePStateTable* table : *tables)
        if (appliesToFirstCPU(table))
            result.push_back(table);
    return result;
}

// The shown editor's record goes to every node of a ticked CPU; every other editor drops its
// unsaved edits. A shown editor without P-states has no record of its own to give.
void TransitionSettingsControllerBrix::onSave(CPUTopology::CPUs& cpus)
{
    TransitionSettingsEditorBrix* source =
        static_cast<TransitionSettingsEditorBrix*>(m_stack->currentWidget());
    std::set<const Node*> ticked;
    if (source && source->hasPStates())
        for (const CPU* cpu : cpus)
            ticked.insert(cpu->node);
    const TransitionTimingsBrix timings =
        source ? source->timings() : TransitionTimingsBrix();
    for (auto& entry : m_editors) {
        if (ticked.count(entry.first))
            entry.second->applyTimings(timings);
        else
            entry.second->reloadTimings();
    }
}

void TransitionSettingsControllerBrix::onCancel()
{
    for (auto& entry : m_editors)
        entry.second->reloadTimings();
}

void TransitionSettingsControllerBrix::onCPUSelected(const CPU* cpu)
{
    auto editor = cpu ? m_editors.find(cpu->node) : m_editors.end();
    if (editor != m_editors.end())
        m_stack->setCurrentWidget(editor->second);
}

void TransitionSettingsControllerBrix::onPStatesUpdated(CorePStateTable::CorePStateTableList* tables)
{
    for (auto& entry : m_editors)
        entry.second->setTables(tablesOf(entry.first, tables));
}

void TransitionSettingsControllerBrix::onConfigLoaded()
{
    for (auto& entry : m_editors)
        entry.second->loadConfig();
}

void TransitionSettingsControllerBrix::onChange()
{
    emit change();
}
