#include "highlevel/ui/editors/PStateConfigControllerSorn.h"

#include "app/Configuration.h"
#include "app/LogStream.h"
#include "highlevel/ui/editors/PStateEditControllerSorn.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "highlevel/ui/editors/PStateRowRules.h"
#include "highlevel/ui/editors/PStateSourceNames.h"
#include "lowlevel/CPU.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTableSorn.h"
#include "pstates/CorePStateSorn.h"

#include <QHBoxLayout>
#include <QStackedWidget>

#include <memory>
#include <stdexcept>

using namespace PStatePageSupport;

namespace {
// Register field widths of the stored codes.
constexpr unsigned FID_BITS = 5;
constexpr unsigned DID_BITS = 4;
constexpr unsigned VID_BITS = 7;

const char* const CPU_SETTINGS = "cpuSettings";
const char* const SYSTEM = "System";
} // namespace

PStateConfigControllerSorn::PStateConfigControllerSorn(SystemAccessor* accessor,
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
            PStateEditControllerSorn* view = new PStateEditControllerSorn(accessor, table, allowUnfusedValues, stack);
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

PStateConfigControllerSorn::~PStateConfigControllerSorn() = default;

// The first typed write of a key fixes its type, so that a file holding custom tables loads.
void PStateConfigControllerSorn::writeInitialKeys()
{
    tableKey(0, "source").setValue<std::string>(sourceNameOf(CorePStateTable::Auto));
    tableKey(0, "size").setValue<unsigned int>(1);
    std::unique_ptr<CorePStateSorn> blank;
    if (tables && !tables->empty() && !tables->front()->pstates.empty())
        blank.reset(dynamic_cast<CorePStateSorn*>(tables->front()->pstates.front()->clone()));
    if (!blank && !accessor->topology()->cpus().empty())
        blank.reset(new CorePStateSorn(*accessor, accessor->topology()->cpus().front()));
    if (!blank)
        return;
    blank->setEnabled(false);
    blank->setFid(0);
    blank->setDid(0);
    blank->setVid(0);
    savePState(blank.get(), CPU_SETTINGS, 0, 0);
}

bool PStateConfigControllerSorn::needsReload()
{
    if (topLevelBool("useCOFVID") || topLevelBool("displayDisabledPStates") || !tables)
        return false;
    for (CorePStateTable* table : *tables)
        for (CorePState* pstate : table->pstates)
            if (!pstate->isEnabled())
                return true;
    return false;
}

void PStateConfigControllerSorn::onSave(CPUTopology::CPUs& cpus)
{
    PStateEditControllerSorn* shown = qobject_cast<PStateEditControllerSorn*>(stack->currentWidget());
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

void PStateConfigControllerSorn::onCancel()
{
    resetViews(pages);
}

void PStateConfigControllerSorn::onPStatesUpdated(CorePStateTable::CorePStateTableList* pstates)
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

void PStateConfigControllerSorn::onCPUSelected(const CPU* cpu)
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

void PStateConfigControllerSorn::onChange()
{
    emit change();
}

void PStateConfigControllerSorn::onConfigLoaded()
{
    restoreSystemPStateTables();
    std::string word = tableKey(0, "source").getValue<std::string>();
    if (word == sourceNameOf(CorePStateTable::Custom)) {
        loadCustomTables();
        return;
    }
    emit reloadPStates(word == sourceNameOf(CorePStateTable::Fused) ? CorePStateTable::Fused : CorePStateTable::Msr);
}

void PStateConfigControllerSorn::loadCustomTables()
{
    if (tables) {
        const int boostStates = boostStateCount(accessor);
        for (std::size_t t = 0; t < tables->size(); ++t)
            loadCustomTable((*tables)[t], static_cast<int>(t), boostStates);
    }
    onPStatesUpdated(tables);
    emit pstatesModified();
}

void PStateConfigControllerSorn::loadCustomTable(CorePStateTable* table, int t, int boostStates)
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
        CorePStateSorn& pstate = dynamic_cast<CorePStateSorn&>(*table->pstates[i]);
        pstate.setHardwareIndex(static_cast<int>(i));
        pstate.setSoftwareIndex(PStateRowRules::softwareIndex(static_cast<int>(i), boostStates));
        loadPState(&pstate, CPU_SETTINGS, t, static_cast<int>(i));
    }
}

void PStateConfigControllerSorn::allowUnfusedValuesToggled(bool allow)
{
    allowUnfusedValues = allow;
    setAllowUnfused(pages, allow);
}

void PStateConfigControllerSorn::saveSystemPStateTables()
{
    logDebug << L"Creating PStateTables for Saving PState Info" << std::flush;
    std::unique_ptr<CorePStateTable::CorePStateTableList> list(hardwareTables(accessor, "snapshot not stored"));
    if (!list)
        return;
    for (std::size_t t = 0; t < list->size(); ++t)
        for (std::size_t p = 0; p < (*list)[t]->pstates.size(); ++p)
            savePState((*list)[t]->pstates[p], SYSTEM, static_cast<int>(t), static_cast<int>(p));
}

void PStateConfigControllerSorn::restoreSystemPStateTables()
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

void PStateConfigControllerSorn::savePState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    CorePStateSorn& sorn = dynamic_cast<CorePStateSorn&>(*pstate);
    pstateKey(root, table, pstateIndex, "Enable").setValue<bool>(sorn.isEnabled());
    pstateKey(root, table, pstateIndex, "FID").setValue<unsigned int>(sorn.fid());
    pstateKey(root, table, pstateIndex, "DID").setValue<unsigned int>(sorn.did());
    pstateKey(root, table, pstateIndex, "VID").setValue<unsigned int>(sorn.vid());
}

void PStateConfigControllerSorn::loadPState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    CorePStateSorn& sorn = dynamic_cast<CorePStateSorn&>(*pstate);
    sorn.setEnabled(pstateKey(root, table, pstateIndex, "Enable").getValue<bool>());
    uint8_t code = sorn.fid();
    if (loadCode(root, table, pstateIndex, "FID", FID_BITS, code))
        sorn.setFid(code);
    code = sorn.did();
    if (loadCode(root, table, pstateIndex, "DID", DID_BITS, code))
        sorn.setDid(code);
    code = sorn.vid();
    if (loadCode(root, table, pstateIndex, "VID", VID_BITS, code))
        sorn.setVid(code);
}

void PStateConfigControllerSorn::applyToHardware()
{
    if (!tables)
        return;
    for (CorePStateTable* table : *tables)
        warnUnlessWritten(table->writeToHardware(CorePStateTable::Msr), table, "Writing the P-state registers");
    for (CorePStateTable* table : *tables) {
        CorePStateTableSorn* sorn = dynamic_cast<CorePStateTableSorn*>(table);
        if (!sorn || sorn->pstates.empty())
            continue;
        const unsigned highest = static_cast<unsigned>(sorn->pstates.size() - 1);
        if (sorn->pstateMaxVal() < highest)
            warnUnlessWritten(sorn->setPStateMaxVal(static_cast<uint8_t>(highest)), table, "Raising PstateMaxVal");
    }
}
