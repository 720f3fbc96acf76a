#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLERVESK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLERVESK_H

#include "highlevel/ui/settings/TransitionSettingsController.h"

#include <map>

class Node;
class QStackedWidget;
class SystemAccessor;
class TransitionSettingsEditorVesk;

// The Vesk transition settings page: one editor per node in a stack that follows the CPU
// selected in the dialog. A save writes the shown editor's values to the nodes of the ticked
// CPUs; a configuration load writes every node's loaded values at once.
class TransitionSettingsControllerVesk : public TransitionSettingsController
{
    Q_OBJECT

public:
    TransitionSettingsControllerVesk(SystemAccessor* accessor, CorePStateTable::CorePStateTableList* tables,
                                     QWidget* parent);
    ~TransitionSettingsControllerVesk() override;

public slots:
    void onSave(CPUTopology::CPUs& cpus) override;
    void onCancel() override;
    void onCPUSelected(const CPU* cpu) override;
    void onPStatesUpdated(CorePStateTable::CorePStateTableList* tables) override;
    void onConfigLoaded() override;

private slots:
    void onChange();

private:
    void refreshEditors();

    std::map<const Node*, QWidget*> m_editors;
    QStackedWidget* m_stack;
};

#endif
