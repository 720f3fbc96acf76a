#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLERBRIX_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLERBRIX_H

#include "highlevel/ui/settings/TransitionSettingsController.h"

#include <map>
#include <vector>

class Node;
class QStackedWidget;
class SystemAccessor;
class TransitionSettingsEditorBrix;

// The Brix transition settings page: one editor of the P-states' timing record per node, in a
// stack that follows the CPU selected in the dialog. A save copies the shown editor's record
// into every P-state of the nodes of the ticked CPUs; the next FID/VID change to each P-state
// carries it.
class TransitionSettingsControllerBrix : public TransitionSettingsController
{
    Q_OBJECT

public:
    TransitionSettingsControllerBrix(SystemAccessor* accessor,
                                     CorePStateTable::CorePStateTableList* tables, QWidget* parent);
    ~TransitionSettingsControllerBrix() override;

public slots:
    void onSave(CPUTopology::CPUs& cpus) override;
    void onCancel() override;
    void onCPUSelected(const CPU* cpu) override;
    void onPStatesUpdated(CorePStateTable::CorePStateTableList* tables) override;
    void onConfigLoaded() override;

private slots:
    void onChange();

private:
    // The tables of the list whose first P-state serves the node's first CPU, in list order;
    // none for a null list or a node without CPUs.
    static std::vector<CorePStateTable*> tablesOf(const Node* node,
                                                  const CorePStateTable::CorePStateTableList* tables);

    QStackedWidget* m_stack;
    std::map<const Node*, TransitionSettingsEditorBrix*> m_editors;
};

#endif
