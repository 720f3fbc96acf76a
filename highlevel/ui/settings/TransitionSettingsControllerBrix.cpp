/*
 * Keeps one timing editor per node and passes save, cancel, P-state and load events on to them.
 * tablesOf picks the P-state tables that belong to a node, at construction and again whenever the
 * tables are updated. On a save the shown editor is the source for the ticked nodes, while a load
 * works on each node's own editor.
 */
#include "highlevel/ui/settings/TransitionSettingsControllerBrix.h"

#include "highlevel/ui/settings/TransitionSettingsEditorBrix.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTableAppliesToCore.h"

#include <QStackedWidget>

#include <algorithm>

namespace {

// The cast is unchecked; it holds because the constructor adds only editors of this type.
TransitionSettingsEditorBrix* editorOf(QWidget* widget)
{
    return static_cast<TransitionSettingsEditorBrix*>(widget);
}

} // namespace

TransitionSettingsControllerBrix::TransitionSettingsControllerBrix(
    SystemAccessor* accessor, CorePStateTable::CorePStateTableList* tables, QWidget* parent)
    : TransitionSettingsEditorStack(parent)
{
    for (const Node* node : accessor->topology()->nodes())
        addEditor(node, new TransitionSettingsEditorBrix(accessor, tablesOf(node, tables), node->id, stack()));
}

std::vector<CorePStateTable*> TransitionSettingsControllerBrix::tablesOf(
    const Node* node, const CorePStateTable::CorePStateTableList* tables)
{
    std::vector<CorePStateTable*> result;
    // The empty test also protects the front() call below.
    if (!tables || node->cpus.empty())
        return result;
    // The node's first CPU stands for the whole node when its tables are chosen.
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
    TransitionSettingsEditorBrix* source = editorOf(shownEditor());
    // Stays empty without a shown editor or without P-states in it, and every editor then reloads.
    std::vector<const Node*> ticked;
    if (source && source->hasPStates())
        ticked = nodesOf(cpus);
    // Copied before the loop, because the source is itself among the editors and may be reloaded
    // before the others take its values. With node 0 shown and only CPUs of node 1 ticked, editor
    // 1 gets the timings of editor 0, and editor 0 goes back to its own.
    const TransitionTimingsBrix timings = source ? source->timings() : TransitionTimingsBrix();
    for (const auto& entry : editors()) {
        if (std::count(ticked.begin(), ticked.end(), entry.first))
            editorOf(entry.second)->applyTimings(timings);
        else
            editorOf(entry.second)->reloadTimings();
    }
}

void TransitionSettingsControllerBrix::onCancel()
{
    for (const auto& entry : editors())
        editorOf(entry.second)->reloadTimings();
}

// Each editor gets a fresh selection from the new list; a null list leaves it with no tables.
void TransitionSettingsControllerBrix::onPStatesUpdated(CorePStateTable::CorePStateTableList* tables)
{
    for (const auto& entry : editors())
        editorOf(entry.second)->setTables(tablesOf(entry.first, tables));
}

void TransitionSettingsControllerBrix::checkStoredConfiguration() const
{
    for (const auto& entry : editors())
        editorOf(entry.second)->checkConfig();
}

// Covers every node, whichever editor is shown and whichever CPUs are ticked.
void TransitionSettingsControllerBrix::onConfigLoaded()
{
    for (const auto& entry : editors())
        editorOf(entry.second)->loadConfig();
}
