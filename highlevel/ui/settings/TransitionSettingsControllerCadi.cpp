#include "highlevel/ui/settings/TransitionSettingsControllerCadi.h"

#include "highlevel/ui/settings/TimingWriteFailures.h"
#include "highlevel/ui/settings/TransitionSettingsEditorCadi.h"

namespace {

TransitionSettingsEditorCadi* editorOf(QWidget* widget)
{
    return static_cast<TransitionSettingsEditorCadi*>(widget);
}

} // namespace

TransitionSettingsControllerCadi::TransitionSettingsControllerCadi(SystemAccessor* accessor,
                                                                   CorePStateTable::CorePStateTableList*,
                                                                   QWidget* parent)
    : TransitionSettingsEditorStack(parent)
{
    makeEditors(accessor, &newEditor<TransitionSettingsEditorCadi>);
}

// The shown editor's value goes to the nodes of the listed CPUs; a page without editors does
// nothing. Every editor then shows its register again.
void TransitionSettingsControllerCadi::onSave(CPUTopology::CPUs& cpus)
{
    TransitionSettingsEditorCadi* source = editorOf(shownEditor());
    if (!source)
        return;
    for (const Node* node : nodesOf(cpus))
        source->writeRegisters(node);
    onCancel();
}

void TransitionSettingsControllerCadi::onCancel()
{
    for (const auto& entry : editors())
        editorOf(entry.second)->readRegisters();
}

void TransitionSettingsControllerCadi::onPStatesUpdated(CorePStateTable::CorePStateTableList*)
{
}

void TransitionSettingsControllerCadi::checkStoredConfiguration() const
{
    for (const auto& entry : editors())
        editorOf(entry.second)->checkConfig();
}

// Every node takes its loaded value at once; a write that failed fails the load once every
// node has been written and shows what its register holds.
void TransitionSettingsControllerCadi::onConfigLoaded()
{
    TimingWriteFailures failures;
    for (const auto& entry : editors())
        editorOf(entry.second)->loadConfig(failures);
    failures.failLoadIfAny();
}
