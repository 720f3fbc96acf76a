#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLERBRIX_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSCONTROLLERBRIX_H

#include "highlevel/ui/settings/TransitionSettingsEditorStack.h"

#include <vector>

class SystemAccessor;

// The Brix transition settings page: one editor of the P-states' timing record per node. A
// save copies the shown editor's record into every P-state of the nodes of the ticked CPUs, a
// configuration load each node's loaded record into the node's P-states; the next FID/VID
// change to each P-state carries it.
class TransitionSettingsControllerBrix : public TransitionSettingsEditorStack
{
    Q_OBJECT

public:
    TransitionSettingsControllerBrix(SystemAccessor* accessor,
                                     CorePStateTable::CorePStateTableList* tables, QWidget* parent);

public slots:
    void onSave(CPUTopology::CPUs& cpus) override;
    void onCancel() override;
    void onPStatesUpdated(CorePStateTable::CorePStateTableList* tables) override;
    void onConfigLoaded() override;
    void checkStoredConfiguration() const override;

private:
    // The tables of the list whose first P-state serves the node's first CPU, in list order;
    // none for a null list or a node without CPUs.
    static std::vector<CorePStateTable*> tablesOf(const Node* node,
                                                  const CorePStateTable::CorePStateTableList* tables);
};

#endif
