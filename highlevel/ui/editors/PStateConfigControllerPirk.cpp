#include "highlevel/ui/editors/PStateConfigControllerPirk.h"

#include "app/Configuration.h"
#include "app/LogStream.h"
#include "highlevel/ui/editors/PStateEditControllerPirk.h"
#include "highlevel/ui/editors/PStateEditRowPirk.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "highlevel/ui/editors/PStateRowRules.h"
#include "highlevel/ui/editors/PStateSourceNames.h"
#include "lowlevel/CPU.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTablePirk.h"
#include "pstates/CorePStatePirk.h"

#include <QHBoxLayout>
#include <QStackedWidget>

#include <memory>
#include <stdexcept>

using namespace PStatePageSupport;

namespace {
// Register field widths of the stored codes.
constexpr unsigned DIDMSD_BITS = 5;
constexpr unsigned DIDLSD_BITS = 4;
constexpr unsigned VID_BITS = 7;

const char* const CPU_SETTINGS = "cpuSettings";
const char* const SYSTEM = "System";
} // namespace

PStateConfigControllerPirk::PStateConfigControllerPirk(SystemAccessor* accessor,
                                                       CorePStateTable::CorePStateTableList* tables,
                                                       QWidget* parent)
    : PStateConfigController(parent), accessor(accessor), tables(tables), stack(nullptr), allowUnfusedValues(false)
{
    // This page edits the P-state registers themselves, so the firmware-driven mode is off.
    Configuration::instance().child("TrackPMin").setValue<bool>(true);
    Configuration::instance().child("useCOFVID").setValue<bool>(false);
    stack = new QStackedWidget(this);
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack);
    if (tables) {
        for (CorePStateTable* table : *tables) {
            PStateEditControllerPirk* view = new PStateEditControllerPirk(accessor, table, allowUnfusedValues, stack);
            pages[tableCPU(table)] = view;
            connect(view, SIGNAL(change()), this, SLOT(onChange()));
            stack->addWidget(view);
        }
    }
    writeInitialKeys();
    saveSystemPStateTables();
    const CPUTopology::CPUs& cpus = accessor->topology()->cpus();
    if (!cpus.empty())
        onCPUSelected(cpus.front());
}

PStateConfigControllerPirk::~PStateConfigControllerPirk() = default;

// The first typed write of a key fixes its type, so that a file holding custom tables loads.
void PStateConfigControllerPirk::writeInitialKeys()
{
    tableKey(0, "source").setValue<std::string>(sourceNameOf(CorePStateTable::Auto));
    tableKey(0, "size").setValue<unsigned int>(1);
    std::unique_ptr<CorePStatePirk> blank;
    if (tables && !tables->empty() && !tables->front()->pstates.empty())
        blank.reset(dynamic_cast<CorePStatePirk*>(tables->front()->pstates.front()->clone()));
    if (!blank && !accessor->topology()->cpus().empty())
        blank.reset(new CorePStatePirk(*accessor, accessor->topology()->cpus().front()));
    if (!blank)
        return;
    blank->setEnabled(false);
    blank->setDidMsd(0);
    blank->setDidLsd(0);
    blank->setVid(0);
    savePState(blank.get(), CPU_SETTINGS, 0, 0);
}

bool PStateConfigControllerPirk::needsReload()
{
    if (topLevelBool("useCOFVID") || topLevelBool("displayDisabledPStates") || !tables)
        return false;
    for (CorePStateTable* table : *tables)
        for (CorePState* pstate : table->pstates)
            if (!pstate->isEnabled())
                return true;
    return false;
}

void PStateConfigControllerPirk::onSave(CPUTopology::CPUs& cpus)
{
    PStateEditControllerPirk* shown = qobject_cast<PStateEditControllerPirk*>(stack->currentWidget());
    if (!shown)
        throw std::runtime_error("Non PStateEditController on Widget Stack");
    if (!tables || countModified(shown, *tables, cpus) == 0) {
        onCancel();
        return;
    }
    for (std::size_t t = 0; t < tables->size(); ++t) {
        CorePStateTable* table = (*tables)[t];
        applyToTicked(shown, table, cpus);
        table->source = CorePStateTable::Custom;
        const int ti = static_cast<int>(t);
        tableKey(ti, "source").setValue<std::string>(sourceNameOf(CorePStateTable::Custom));
        tableKey(ti, "size").setValue<unsigned int>(static_cast<unsigned>(table->pstates.size()));
        for (std::size_t p = 0; p < table->pstates.size(); ++p)
            savePState(table->pstates[p], CPU_SETTINGS, ti, static_cast<int>(p));
    }
    pointViewsAt(pages, tables);
    if (!topLevelBool("useCOFVID"))
        applyToHardware();
    saveSystemPStateTables();
    emit pstatesModified();
}

void PStateConfigControllerPirk::onCancel()
{
    resetViews(pages);
}

void PStateConfigControllerPirk::onPStatesUpdated(CorePStateTable::CorePStateTableList* pstates)
{
    tables = pstates;
    pointViewsAt(pages, tables);
    if (!tables || tables->empty())
        return;
    CorePStateTable::Source source = tables->front()->source;
    tableKey(0, "source").setValue<std::string>(sourceNameOf(source));
    if ((source == CorePStateTable::Fused || source == CorePStateTable::Custom) && !topLevelBool("useCOFVID"))
        applyToHardware();
}

void PStateConfigControllerPirk::onCPUSelected(const CPU* cpu)
{
    auto it = pages.find(cpu);
    if (it == pages.end() && cpu) {
        for (it = pages.begin(); it != pages.end(); ++it)
            if (it->first && it->first->apicId == cpu->apicId)
                break;
    }
    if (it != pages.end())
        stack->setCurrentWidget(it->second);
}

void PStateConfigControllerPirk::onChange()
{
    emit change();
}

void PStateConfigControllerPirk::onConfigLoaded()
{
    restoreSystemPStateTables();
    std::string word = tableKey(0, "source").getValue<std::string>();
    if (word == sourceNameOf(CorePStateTable::Custom)) {
        loadCustomTables();
        return;
    }
    emit reloadPStates(word == sourceNameOf(CorePStateTable::Fused) ? CorePStateTable::Fused : CorePStateTable::Msr);
}

void PStateConfigControllerPirk::loadCustomTables()
{
    if (tables) {
        const int boostStates = PStateEditRowPirk::boostStates(accessor);
        for (std::size_t t = 0; t < tables->size(); ++t)
            loadCustomTable((*tables)[t], static_cast<int>(t), boostStates);
    }
    onPStatesUpdated(tables);
    emit pstatesModified();
}

void PStateConfigControllerPirk::loadCustomTable(CorePStateTable* table, int t, int boostStates)
{
    const unsigned n = tableKey(t, "size").getValue<unsigned int>();
    table->source = CorePStateTable::Custom;
    if (n == 0 || table->pstates.empty()) {
        // A table without P-states would leave nothing to write or to show.
        logWarn << L"Stored P-state table " << t << L" holds no P-states; the table keeps its own" << std::flush;
        return;
    }
    while (table->pstates.size() > n) {
        delete table->pstates.back();
        table->pstates.pop_back();
    }
    for (unsigned i = 0; i < n; ++i) {
        if (i >= table->pstates.size())
            table->pstates.push_back(table->pstates.back()->clone());
        CorePStatePirk& pstate = dynamic_cast<CorePStatePirk&>(*table->pstates[i]);
        pstate.setHardwareIndex(static_cast<int>(i));
        pstate.setSoftwareIndex(PStateRowRules::softwareIndex(static_cast<int>(i), boostStates));
        loadPState(&pstate, CPU_SETTINGS, t, static_cast<int>(i));
    }
}

void PStateConfigControllerPirk::allowUnfusedValuesToggled(bool allow)
{
    allowUnfusedValues = allow;
    setAllowUnfused(pages, allow);
}

void PStateConfigControllerPirk::saveSystemPStateTables()
{
    logDebug << L"Creating PStateTables for Saving PState Info" << std::flush;
    std::unique_ptr<CorePStateTable::CorePStateTableList> list(hardwareTables(accessor, "snapshot not stored"));
    if (!list)
        return;
    for (std::size_t t = 0; t < list->size(); ++t)
        for (std::size_t p = 0; p < (*list)[t]->pstates.size(); ++p)
            savePState((*list)[t]->pstates[p], SYSTEM, static_cast<int>(t), static_cast<int>(p));
}

void PStateConfigControllerPirk::restoreSystemPStateTables()
{
    logDebug << L"Loading System PStateTables from config" << std::flush;
    std::unique_ptr<CorePStateTable::CorePStateTableList> list(hardwareTables(accessor, "snapshot not written"));
    if (!list)
        return;
    for (std::size_t t = 0; t < list->size(); ++t) {
        CorePStateTable* table = (*list)[t];
        for (std::size_t p = 0; p < table->pstates.size(); ++p)
            loadPState(table->pstates[p], SYSTEM, static_cast<int>(t), static_cast<int>(p));
        warnUnlessWritten(table->writeToHardware(CorePStateTable::Msr), table, "Writing the stored snapshot");
    }
}

void PStateConfigControllerPirk::savePState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    CorePStatePirk& pirk = dynamic_cast<CorePStatePirk&>(*pstate);
    pstateKey(root, table, pstateIndex, "Enable").setValue<bool>(pirk.isEnabled());
    pstateKey(root, table, pstateIndex, "DIDLSD").setValue<unsigned int>(pirk.didLsd());
    pstateKey(root, table, pstateIndex, "DIDMSD").setValue<unsigned int>(pirk.didMsd());
    pstateKey(root, table, pstateIndex, "VID").setValue<unsigned int>(pirk.vid());
}

void PStateConfigControllerPirk::loadPState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    CorePStatePirk& pirk = dynamic_cast<CorePStatePirk&>(*pstate);
    pirk.setEnabled(pstateKey(root, table, pstateIndex, "Enable").getValue<bool>());
    uint8_t code = pirk.didMsd();
    if (loadCode(root, table, pstateIndex, "DIDMSD", DIDMSD_BITS, code))
        pirk.setDidMsd(code);
    code = pirk.didLsd();
    if (loadCode(root, table, pstateIndex, "DIDLSD", DIDLSD_BITS, code))
        pirk.setDidLsd(code);
    code = pirk.vid();
    if (loadCode(root, table, pstateIndex, "VID", VID_BITS, code))
        pirk.setVid(code);
}

void PStateConfigControllerPirk::applyToHardware()
{
    if (!tables)
        return;
    for (CorePStateTable* table : *tables)
        warnUnlessWritten(table->writeToHardware(CorePStateTable::Msr), table, "Writing the P-state registers");
    for (CorePStateTable* table : *tables) {
        CorePStateTablePirk* pirk = dynamic_cast<CorePStateTablePirk*>(table);
        if (!pirk || pirk->pstates.empty())
            continue;
        const unsigned highest = static_cast<unsigned>(pirk->pstates.size() - 1);
        if (pirk->pstateMaxVal() < highest)
            warnUnlessWritten(pirk->setPStateMaxVal(static_cast<uint8_t>(highest)), table, "Raising PstateMaxVal");
    }
}
