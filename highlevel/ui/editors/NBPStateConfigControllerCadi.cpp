/*
 * Runs the NB page by handing each request to a pages object that owns the flows over the per-node
 * editors, while this widget supplies the stack and the signal. Saving and loading pass in a
 * callback that emits reloadNBPStates, which runs after the hardware writes and before the editors
 * refresh. The pages object must be set before any slot runs.
 */
#include "highlevel/ui/editors/NBPStateConfigControllerCadi.h"

#include "features/NBPStateCadi.h"
#include "highlevel/ui/editors/NBNodePages.h"
#include "highlevel/ui/editors/NBPStateEditorCadi.h"
#include "highlevel/ui/editors/NBPStateKeysCadi.h"

#include <QHBoxLayout>
#include <QStackedWidget>

NBPStateConfigControllerCadi::NBPStateConfigControllerCadi(SystemAccessor* accessor,
                                                           NBPStateTable::NBPStateTableList* tables,
                                                           QWidget* parent)
    : NBPStateConfigControllerCadi(parent)
{
    setPages(std::make_unique<NBNodePages<NBPStateEditorCadi, NBPStateKeysCadi>>(accessor, tables, m_stack));
}

NBPStateConfigControllerCadi::NBPStateConfigControllerCadi(QWidget* parent)
    : NBPStateConfigController(parent), m_stack(new QStackedWidget(this))
{
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
}

// Defined here because destroying the unique_ptr needs the complete NBNodePagesFlow, which the
// header only declares.
NBPStateConfigControllerCadi::~NBPStateConfigControllerCadi() = default;

void NBPStateConfigControllerCadi::setPages(std::unique_ptr<NBNodePagesFlow> pages)
{
    m_pages = std::move(pages);
    storeNBPStates();
}

// Nothing on this page can refuse a save, not even a missing editor: Save reports that.
void NBPStateConfigControllerCadi::validate()
{
    m_pages->validateShown();
}

void NBPStateConfigControllerCadi::storeNBPStates()
{
    m_pages->storeTables();
}

void NBPStateConfigControllerCadi::onCancel()
{
    m_pages->refreshAll();
    // The stored values come from the tables and registers, not from the editors, so unsaved edits
    // do not reach the configuration.
    storeNBPStates();
}

void NBPStateConfigControllerCadi::onCPUSelected(const CPU* cpu)
{
    // Without a CPU or node the editor shown so far stays.
    if (cpu && cpu->node)
        m_pages->showNode(cpu->node->id);
}

void NBPStateConfigControllerCadi::onChange()
{
}

void NBPStateConfigControllerCadi::checkStoredConfiguration()
{
    NBPStateConfigController::checkStoredConfiguration();
    // The sizes go first: the field check walks as many positions as the stored size counts, and
    // by then each is known to be in the file.
    m_pages->checkStoredSizes();
    m_pages->checkStoredFields();
}

void NBPStateConfigControllerCadi::onConfigLoaded()
{
    m_pages->loadConfig([this] { emit reloadNBPStates(); });
}

void NBPStateConfigControllerCadi::onSave(CPUTopology::CPUs& cpus)
{
    // With no editor on the stack this throws before anything is written.
    m_pages->save(cpus, [this] { emit reloadNBPStates(); });
}

void NBPStateConfigControllerCadi::onnbpstatesLoaded(NBPStateTable::NBPStateTableList* tables)
{
    m_pages->takeTables(tables);
}

void NBPStateConfigControllerCadi::OnConfigMadeVisible()
{
}
