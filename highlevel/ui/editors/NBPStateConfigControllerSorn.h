#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATECONFIGCONTROLLERSORN_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATECONFIGCONTROLLERSORN_H

#include "highlevel/ui/editors/NBPStateConfigController.h"

#include <map>

class NBPStateEditorSorn;
class QStackedWidget;
class SystemAccessor;

// The NB page of Sorn, Pirk and Pirk2: one editor, node 0's, on a stack. The CPUs a save
// names are not looked at; node 0 is written.
class NBPStateConfigControllerSorn : public NBPStateConfigController
{
    Q_OBJECT

public:
    NBPStateConfigControllerSorn(SystemAccessor* accessor, NBPStateTable::NBPStateTableList* tables,
                                 QWidget* parent);

    void validate() override;

public slots:
    void onCancel() override;
    void onCPUSelected(const CPU* cpu) override;
    void onChange();
    void onConfigLoaded() override;
    void checkStoredConfiguration() override;
    void onSave(CPUTopology::CPUs& cpus) override;
    void onnbpstatesLoaded(NBPStateTable::NBPStateTableList* tables) override;
    void OnConfigMadeVisible() override;

private:
    NBPStateEditorSorn* editor() const;

    SystemAccessor* m_accessor;
    std::map<unsigned, NBPStateEditorSorn*> m_editors;
    QStackedWidget* m_stack;
};

#endif
