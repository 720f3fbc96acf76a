#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLERCADI_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLERCADI_H

#include "highlevel/ui/settings/TransitionSettingsController.h"

#include <map>

class Node;
class QStackedWidget;
class SystemAccessor;

// The Cadi transition settings page: one VSRampSlamTime editor per node, shown for the CPU
// selected in the dialog. A configuration load writes every node at once.
class TransitionSettingsControllerCadi : public TransitionSettingsController
{
    Q_OBJECT

public:
    TransitionSettingsControllerCadi(SystemAccessor* accessor, CorePStateTable::CorePStateTableList* tables,
                                     QWidget* parent);

public slots:
    void onSave(CPUTopology::CPUs& cpus) override;
    void onCancel() override;
    void onCPUSelected(const CPU* cpu) override;
    void onPStatesUpdated(CorePStateTable::CorePStateTableList* tables) override;
    void onConfigLoaded() override;

private slots:
    void onChange();

private:
    std::map<const Node*, QWidget*> m_editors;
    QStackedWidget* m_stack;
};

#endif
