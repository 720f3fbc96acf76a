#include "highlevel/ui/editors/NBPStateConfigControllerMure.h"

#include "highlevel/ui/editors/NBNodePages.h"
#include "highlevel/ui/editors/NBPStateEditorMure.h"
#include "features/NBPStateMure.h"
#include "highlevel/ui/editors/NBPStateKeysMure.h"

#include <QHBoxLayout>
#include <QStackedWidget>

NBPStateConfigControllerMure::NBPStateConfigControllerMure(SystemAccessor* accessor,
                                                           NBPStateTable::NBPStateTableList* tables,
                                                           QWidget* parent)
    : NBPStateConfigController(parent), m_accessor(accessor), m_stack(new QStackedWidget(this))
{
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_pages.reset(new NBNodePages<NBPStateEditorMure, NBPStateKeysMure>(accessor, tables, m_stack));
    storeNBPStates();
}

NBPStateConfigControllerMure::~NBPStateConfigControllerMure() = default;

// Nothing on this page can refuse a save, not even a missing editor: Save reports that.
void NBPStateConfigControllerMure::validate()
{
    if (NBPStateEditorMure* editor = m_pages->shownOrNull())
        editor->validate();
}

void NBPStateConfigControllerMure::storeNBPStates()
{
    m_pages->storeTables();
}

void NBPStateConfigControllerMure::onCancel()
{
    m_pages->refreshAll();
    storeNBPStates();
}

void NBPStateConfigControllerMure::onCPUSelected(const CPU* cpu)
{
    if (cpu && cpu->node)
        m_pages->showNode(cpu->node->id);
}

void NBPStateConfigControllerMure::onChange()
{
}

void NBPStateConfigControllerMure::onConfigLoaded()
{
    m_pages->loadConfig([this] { emit reloadNBPStates(); });
}

void NBPStateConfigControllerMure::onSave(CPUTopology::CPUs& cpus)
{
    m_pages->save(cpus, [this] { emit reloadNBPStates(); });
}

void NBPStateConfigControllerMure::onnbpstatesLoaded(NBPStateTable::NBPStateTableList* tables)
{
    m_pages->takeTables(tables);
}

void NBPStateConfigControllerMure::OnConfigMadeVisible()
{
}
