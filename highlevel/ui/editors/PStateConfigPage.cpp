/*
 * Hands the page's work to a flow object, so that the slots and virtual methods stay in one plain
 * QObject class while the flow decides what they do. The calls pass straight through without a
 * null check, so build must run before the first of them. onChange goes the other way and emits
 * the page's change signal.
 */
#include "highlevel/ui/editors/PStateConfigPage.h"

#include "highlevel/ui/editors/PStateConfigFlow.h"

PStateConfigPage::PStateConfigPage(QWidget* parent) : PStateConfigController(parent)
{
}

PStateConfigPage::~PStateConfigPage() = default;

void PStateConfigPage::build(std::unique_ptr<PStateConfigFlow> flow)
{
    // The parameter hides the member and is null after the move, so the next call must go through
    // this->flow.
    this->flow = std::move(flow);
    this->flow->build();
}

bool PStateConfigPage::needsReload()
{
    return flow->needsReload();
}

void PStateConfigPage::onSave(CPUTopology::CPUs& cpus)
{
    flow->onSave(cpus);
}

void PStateConfigPage::onCancel()
{
    flow->onCancel();
}

void PStateConfigPage::onPStatesUpdated(CorePStateTable::CorePStateTableList* pstates)
{
    flow->onPStatesUpdated(pstates);
}

void PStateConfigPage::onCPUSelected(const CPU* cpu)
{
    flow->onCPUSelected(cpu);
}

void PStateConfigPage::onChange()
{
    emit change();
}

bool PStateConfigPage::acceptsStoredTables()
{
    return flow->acceptsStoredTables();
}

void PStateConfigPage::checkStoredConfiguration()
{
    flow->checkStoredConfiguration();
}

void PStateConfigPage::onConfigLoaded()
{
    flow->onConfigLoaded();
}

void PStateConfigPage::allowUnfusedValuesToggled(bool allow)
{
    flow->allowUnfusedValuesToggled(allow);
}

void PStateConfigPage::saveSystemPStateTables()
{
    flow->saveSystemPStateTables();
}

void PStateConfigPage::restoreSystemPStateTables()
{
    flow->restoreSystemPStateTables();
}

void PStateConfigPage::applyToHardware()
{
    flow->applyToHardware();
}
