#include "highlevel/ui/editors/NBPStateConfigControllerCadi.h"

#include "highlevel/ui/editors/NBNodePages.h"
#include "highlevel/ui/editors/NBPStateEditorCadi.h"
#include "features/NBPStateCadi.h"
#include "highlevel/ui/editors/NBPStateKeysCadi.h"

#include <QHBoxLayout>
#include <QStackedWidget>

NBPStateConfigControllerCadi::NBPStateConfigControllerCadi(SystemAccessor* accessor,
                                                           NBPStateTable::NBPStateTableList* tables,
                                                           QWidget* parent)
    : NBPStateConfigController(parent), m_accessor(accessor), m_stack(new QStackedWidget(this))
{
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_pages.reset(new NBNodePages<NBPStateEditorCadi, NBPStateKeysCadi>(accessor, tables, m_stack));
    storeNBPStates();
}

NBPStateConfigControllerCadi::~NBPStateConfigControllerCadi() = default;

// Nothing on this page can refuse a save, not even a missing editor: Save reports that.
void NBPStateConfigControllerCadi::validate()
{
    if (NBPStateEditorCadi* editor = m_pages->shownOrNull())
        editor->validate();
}

void NBPStateConfigControllerCadi::storeNBPStates()
{
    m_pages->storeTables();
}

void NBPStateConfigControllerCadi::onCancel()
{
    m_pages->refreshAll();
    storeNBPStates();
}

void NBPStateConfigControllerCadi::onCPUSelected(const CPU* cpu)
{
    if (cpu && cpu->node)
        m_pages->showNode(cpu->node->id);
}

void NBPStateConfigControllerCadi::onChange()
{
}

void NBPStateConfigControllerCadi::onConfigLoaded()
{
    m_pages->loadConfig([this] { emit reloadNBPStates(); });
}

void NBPStateConfigControllerCadi::onSave(CPUTopology::CPUs& cpus)
{
    m_pages->save(cpus, [this] { emit reloadNBPStates(); });
}

void NBPStateConfigControllerCadi::onnbpstatesLoaded(NBPStateTable::NBPStateTableList* tables)
{
    m_pages->takeTables(tables);
}

void NBPStateConfigControllerCadi::OnConfigMadeVisible()
{
}
