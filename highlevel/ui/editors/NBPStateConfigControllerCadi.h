#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATECONFIGCONTROLLERCADI_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATECONFIGCONTROLLERCADI_H

#include "highlevel/ui/editors/NBPStateConfigController.h"

#include <memory>

class NBNodePagesFlow;
class QStackedWidget;
class SystemAccessor;

// The NB page of Cadi: one editor per node. Save writes the shown editor to every node of the
// ticked CPUs. Mure's page is this page over its own editors and keys.
class NBPStateConfigControllerCadi : public NBPStateConfigController
{
    Q_OBJECT

public:
    NBPStateConfigControllerCadi(SystemAccessor* accessor, NBPStateTable::NBPStateTableList* tables,
                                 QWidget* parent);
    ~NBPStateConfigControllerCadi() override;

    void validate() override;
    void checkStoredConfiguration() override;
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

protected:
    // A page without editors yet: the family's constructor gives them through setPages.
    explicit NBPStateConfigControllerCadi(QWidget* parent);
    QStackedWidget* stack() const { return m_stack; }
    // Takes the editors on the stack and stores their tables.
    void setPages(std::unique_ptr<NBNodePagesFlow> pages);

private:
    QStackedWidget* m_stack;
    std::unique_ptr<NBNodePagesFlow> m_pages;
};

#endif
