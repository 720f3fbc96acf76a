#include "highlevel/ui/editors/PStateConfigControllerMure.h"

#include "app/Configuration.h"
#include "app/LogStream.h"
#include "highlevel/ui/editors/PStateEditControllerMure.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "highlevel/ui/editors/PStateRowRules.h"
#include "highlevel/ui/editors/PStateSourceNames.h"
#include "lowlevel/CPU.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateMure.h"

#include <QHBoxLayout>
#include <QStackedWidget>

#include <memory>
#include <stdexcept>

using namespace PStatePageSupport;

namespace {
// Register field widths of the stored codes.
constexpr unsigned FID_BITS = 6;
constexpr unsigned DID_BITS = 3;
constexpr unsigned VID_BITS = 8;

const char* const CPU_SETTINGS = "cpuSettings";
const char* const SYSTEM = "System";
} // namespace

PStateConfigControllerMure::PStateConfigControllerMure(SystemAccessor* accessor,
                                                       CorePStateTable::CorePStateTableList* tables,
                                                       QWidget* parent)
    : PStateConfigController(parent), accessor(accessor), tables(tables), stack(nullptr), allowUnfusedValues(false)
{
    stack = new QStackedWidget(this);
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack);
    if (tables) {
        for (CorePStateTable* table : *tables) {
            PStateEditControllerMure* view = new PStateEditControllerMure(accessor, table, allowUnfusedValues, stack);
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

PStateConfigControllerMure::~PStateConfigControllerMure() = default;

// The first typed write of a key fixes its type, so that a file holding custom tables loads.
void PStateConfigControllerMure::writeInitialKeys()
{
    tableKey(0, "source").setValue<std::string>(sourceNameOf(CorePStateTable::Auto));
    tableKey(0, "size").setValue<unsigned int>(1);
    std::unique_ptr<CorePStateMure> blank;
    if (tables && !tables->empty() && !tables->front()->pstates.empty())
        blank.reset(dynamic_cast<CorePStateMure*>(tables->front()->pstates.front()->clone()));
    if (!blank && !accessor->topology()->cpus().empty())
        blank.reset(new CorePStateMure(*accessor, accessor->topology()->cpus().front()));
    if (!blank)
        return;
    blank->setEnabled(false);
    blank->setFid(0);
    blank->setDid(0);
    blank->setVid(0);
    blank->setNbPState(0);
    savePState(blank.get(), CPU_SETTINGS, 0, 0);
}

bool PStateConfigControllerMure::needsReload()
{
    if (topLevelBool("useCOFVID") || topLevelBool("displayDisabledPStates") || !tables)
        return false;
    for (CorePStateTable* table : *tables)
        for (CorePState* pstate : table->pstates)
            if (!pstate->isEnabled())
                return true;
    return false;
}

void PStateConfigControllerMure::onSave(CPUTopology::CPUs& cpus)
{
    PStateEditControllerMure* shown = qobject_cast<PStateEditControllerMure*>(stack->currentWidget());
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

void PStateConfigControllerMure::onCancel()
{
    resetViews(pages);
}

void PStateConfigControllerMure::onPStatesUpdated(CorePStateTable::CorePStateTableList* pstates)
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

void PStateConfigControllerMure::onCPUSelected(const CPU* cpu)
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

void PStateConfigControllerMure::onChange()
{
    emit change();
}

void PStateConfigControllerMure::onConfigLoaded()
{
    restoreSystemPStateTables();
    std::string word = tableKey(0, "source").getValue<std::string>();
    if (word == sourceNameOf(CorePStateTable::Custom)) {
        loadCustomTables();
        return;
    }
    emit reloadPStates(word == sourceNameOf(CorePStateTable::Fused) ? CorePStateTable::Fused : CorePStateTable::Msr);
}

void PStateConfigControllerMure::loadCustomTables()
{
    if (tables) {
        for (std::size_t t = 0; t < tables->size(); ++t)
            loadCustomTable((*tables)[t], static_cast<int>(t), boostStatesFor((*tables)[t]));
    }
    onPStatesUpdated(tables);
    emit pstatesModified();
}

void PStateConfigControllerMure::loadCustomTable(CorePStateTable* table, int t, int boostStates)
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
        CorePStateMure& pstate = dynamic_cast<CorePStateMure&>(*table->pstates[i]);
        pstate.setHardwareIndex(static_cast<int>(i));
        pstate.setSoftwareIndex(PStateRowRules::softwareIndex(static_cast<int>(i), boostStates));
        loadPState(&pstate, CPU_SETTINGS, t, static_cast<int>(i));
    }
}

void PStateConfigControllerMure::allowUnfusedValuesToggled(bool allow)
{
    allowUnfusedValues = allow;
    setAllowUnfused(pages, allow);
}

void PStateConfigControllerMure::saveSystemPStateTables()
{
    logDebug << L"Creating PStateTables for Saving PState Info" << std::flush;
    std::unique_ptr<CorePStateTable::CorePStateTableList> list(hardwareTables(accessor, "snapshot not stored"));
    if (!list)
        return;
    for (std::size_t t = 0; t < list->size(); ++t)
        for (std::size_t p = 0; p < (*list)[t]->pstates.size(); ++p)
            savePState((*list)[t]->pstates[p], SYSTEM, static_cast<int>(t), static_cast<int>(p));
}

void PStateConfigControllerMure::restoreSystemPStateTables()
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

void PStateConfigControllerMure::savePState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    CorePStateMure& mure = dynamic_cast<CorePStateMure&>(*pstate);
    pstateKey(root, table, pstateIndex, "Enable").setValue<bool>(mure.isEnabled());
    pstateKey(root, table, pstateIndex, "FID").setValue<unsigned int>(mure.fid());
    pstateKey(root, table, pstateIndex, "DID").setValue<unsigned int>(mure.did());
    pstateKey(root, table, pstateIndex, "VID").setValue<unsigned int>(mure.vid());
    pstateKey(root, table, pstateIndex, "NBPState").setValue<unsigned int>(mure.nbPState() ? 1u : 0u);
}

void PStateConfigControllerMure::loadPState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    CorePStateMure& mure = dynamic_cast<CorePStateMure&>(*pstate);
    mure.setEnabled(pstateKey(root, table, pstateIndex, "Enable").getValue<bool>());
    uint8_t code = mure.fid();
    if (loadCode(root, table, pstateIndex, "FID", FID_BITS, code))
        mure.setFid(code);
    code = mure.did();
    if (loadCode(root, table, pstateIndex, "DID", DID_BITS, code))
        mure.setDid(code);
    code = mure.vid();
    if (loadCode(root, table, pstateIndex, "VID", VID_BITS, code))
        mure.setVid(code);
    // Only the low eight bits count: 256 loads as a clear flag.
    const unsigned nbPState = pstateKey(root, table, pstateIndex, "NBPState").getValue<unsigned int>();
    mure.setNbPState((nbPState & 0xFFu) ? 1 : 0);
}

// Each table's own write sets PstateMaxVal to its highest enabled hardware index; a failing
// table stops at its first failing register and the next tables are still written.
void PStateConfigControllerMure::applyToHardware()
{
    if (!tables)
        return;
    for (CorePStateTable* table : *tables)
        warnUnlessWritten(table->writeToHardware(CorePStateTable::Msr), table, "Writing the P-state registers");
}

// The machine has no boost settings; the table knows how many registers it boosts.
int PStateConfigControllerMure::boostStatesFor(const CorePStateTable* table) const
{
    return table->boostStateCount();
}
