#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLERCADI_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLERCADI_H

#include "highlevel/ui/settings/TransitionSettingsEditorStack.h"

class SystemAccessor;

// The Cadi transition settings page: one VSRampSlamTime editor per node. A configuration load
// writes every node at once.
class TransitionSettingsControllerCadi : public TransitionSettingsEditorStack
{
    Q_OBJECT

public:
    TransitionSettingsControllerCadi(SystemAccessor* accessor, CorePStateTable::CorePStateTableList* tables,
                                     QWidget* parent);

public slots:
    void onSave(CPUTopology::CPUs& cpus) override;
    void onCancel() override;
    void onPStatesUpdated(CorePStateTable::CorePStateTableList* tables) override;
    void onConfigLoaded() override;
    void checkStoredConfiguration() const override;
};

#endif
