#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATECONFIGCONTROLLERMURE_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATECONFIGCONTROLLERMURE_H

#include "highlevel/ui/editors/NBPStateConfigController.h"

#include <memory>

class NBPStateEditorMure;
class NBPStateKeysMure;
class QStackedWidget;
class SystemAccessor;
template <class Editor, class Keys>
class NBNodePages;

// The NB page of Mure: one editor per node, each with the FastMstateDis bits of device 18h.
// Save writes the shown editor to every node of the ticked CPUs.
class NBPStateConfigControllerMure : public NBPStateConfigController
{
    Q_OBJECT

public:
    NBPStateConfigControllerMure(SystemAccessor* accessor, NBPStateTable::NBPStateTableList* tables,
                                 QWidget* parent);
    ~NBPStateConfigControllerMure() override;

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
    std::unique_ptr<NBNodePages<NBPStateEditorMure, NBPStateKeysMure>> m_pages;
};

#endif
