#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLERVESK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLERVESK_H

#include "highlevel/ui/settings/TransitionSettingsEditorStack.h"

class SystemAccessor;

// The Vesk transition settings page: one TransitionSettingsEditorVesk per node. A save writes
// the shown editor's values to the nodes of the ticked CPUs; a configuration load writes every
// node's loaded values at once.
class TransitionSettingsControllerVesk : public TransitionSettingsEditorStack
{
    Q_OBJECT

public:
    TransitionSettingsControllerVesk(SystemAccessor* accessor, CorePStateTable::CorePStateTableList* tables,
                                     QWidget* parent);

public slots:
    void onSave(CPUTopology::CPUs& cpus) override;
    void onCancel() override;
    void onPStatesUpdated(CorePStateTable::CorePStateTableList* tables) override;
    void onConfigLoaded() override;
    void checkStoredConfiguration() const override;

private:
    void refreshEditors();
};

#endif
