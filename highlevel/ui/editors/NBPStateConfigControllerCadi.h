#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATECONFIGCONTROLLERCADI_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATECONFIGCONTROLLERCADI_H

#include "highlevel/ui/editors/NBPStateConfigController.h"

#include <memory>

class NBPStateEditorCadi;
class NBPStateKeysCadi;
class QStackedWidget;
class SystemAccessor;
template <class Editor, class Keys>
class NBNodePages;

// The NB page of Cadi: one editor per node. Save writes the shown editor to every node of the
// ticked CPUs.
class NBPStateConfigControllerCadi : public NBPStateConfigController
{
    Q_OBJECT

public:
    NBPStateConfigControllerCadi(SystemAccessor* accessor, NBPStateTable::NBPStateTableList* tables,
                                 QWidget* parent);
    ~NBPStateConfigControllerCadi() override;

    void validate() override;
    // The tables of the current list under NodeSetting/Node<n>.
    void storeNBPStates();

public slots:
    void onCancel() override;
    void onCPUSelected(const CPU* cpu) override;
    void onChange();
    void onConfigLoaded() override;
    void onSave(CPUTopology::CPUs& cpus) override;
    void onnbpstatesLoaded(NBPStateTable::NBPStateTableList* tables) override;
    void OnConfigMadeVisible() override;

private:
    SystemAccessor* m_accessor;
    QStackedWidget* m_stack;
    std::unique_ptr<NBNodePages<NBPStateEditorCadi, NBPStateKeysCadi>> m_pages;
};

#endif
