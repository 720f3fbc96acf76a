#include "highlevel/ui/settings/TransitionSettingsControllerVesk.h"

#include "highlevel/ui/settings/TransitionSettingsEditorVesk.h"

namespace {

TransitionSettingsEditorVesk* editorOf(QWidget* widget)
{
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
    if (TransitionSettingsEditorVesk* source = editorOf(shownEditor())) {
        for (const Node* node : nodesOf(cpus)) {
            TransitionSettingsEditorVesk* target = editorOf(editors().at(node));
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

void TransitionSettingsControllerVesk::onConfigLoaded()
{
    for (const auto& entry : editors()) {
        TransitionSettingsEditorVesk* editor = editorOf(entry.second);
        editor->loadConfig();
        editor->loadGfxNbPstateDisConfig();
    }
}
