/*
 * Carries saves, cancels and configuration loads to a set of per-node editors kept by the base
 * class. A save copies from one editor, the shown one, to the registers of each chosen node, while
 * a load lets each editor take its own values. Saves and cancels both end by refreshing every
 * editor, so edits left in the others are replaced too.
 */
#include "highlevel/ui/settings/TransitionSettingsControllerVesk.h"

#include "highlevel/ui/settings/TimingWriteFailures.h"
#include "highlevel/ui/settings/TransitionSettingsEditorVesk.h"

namespace {

TransitionSettingsEditorVesk* editorOf(QWidget* widget)
{
    // The cast holds because the constructor has makeEditors build the editors with newEditor for
    // this very type; a null widget stays null.
    return static_cast<TransitionSettingsEditorVesk*>(widget);
}

} // namespace

TransitionSettingsControllerVesk::TransitionSettingsControllerVesk(SystemAccessor* accessor,
                                                                   CorePStateTable::CorePStateTableList*,
                                                                   QWidget* parent)
    : TransitionSettingsEditorStack(parent)
{
    makeEditors(accessor, &newEditor<TransitionSettingsEditorVesk>);
}

void TransitionSettingsControllerVesk::onSave(CPUTopology::CPUs& cpus)
{
    // With no editor shown nothing is written, but the refresh below still runs.
    if (TransitionSettingsEditorVesk* source = editorOf(shownEditor())) {
        TimingWriteFailures failures;
        for (const Node* node : nodesOf(cpus)) {
            // The target lends only its register object and its configuration; the values come
            // from source, which may be the same editor.
            TransitionSettingsEditorVesk* target = editorOf(editors().at(node));
            source->writeRegisters(target->registers(), failures);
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
    for (const auto& entry : editors()) {
        TransitionSettingsEditorVesk* editor = editorOf(entry.second);
        editor->readRegisters();
        editor->loadGfxNbPstateDisConfig();
    }
}

void TransitionSettingsControllerVesk::onPStatesUpdated(CorePStateTable::CorePStateTableList*)
{
}

void TransitionSettingsControllerVesk::checkStoredConfiguration() const
{
    for (const auto& entry : editors())
        editorOf(entry.second)->checkConfig();
}

// Every node takes its loaded values at once; a write that failed fails the load once every
// node has been written and shows what its registers hold.
void TransitionSettingsControllerVesk::onConfigLoaded()
{
    TimingWriteFailures failures;
    for (const auto& entry : editors()) {
        TransitionSettingsEditorVesk* editor = editorOf(entry.second);
        editor->loadConfig(failures);
        editor->loadGfxNbPstateDisConfig();
    }
    failures.failLoadIfAny();
}
