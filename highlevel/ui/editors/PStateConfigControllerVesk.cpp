#include "highlevel/ui/editors/PStateConfigControllerVesk.h"

#include "app/Configuration.h"
#include "app/LogStream.h"
#include "highlevel/ui/editors/PStateEditControllerVesk.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "highlevel/ui/editors/PStateSourceNames.h"
#include "lowlevel/CPU.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTableVesk.h"
#include "pstates/CorePStateVesk.h"

#include <QHBoxLayout>
#include <QStackedWidget>

#include <memory>
#include <stdexcept>

using namespace PStatePageSupport;

namespace {
// Register field widths of the stored codes.
constexpr unsigned FID_BITS = 6;
constexpr unsigned DID_BITS = 3;
constexpr unsigned VID_BITS = 7;
constexpr unsigned NBVID_BITS = 7;
constexpr unsigned NBFID_BITS = 5;

const char* const CPU_SETTINGS = "cpuSettings";
const char* const SYSTEM = "System";
} // namespace

PStateConfigControllerVesk::PStateConfigControllerVesk(SystemAccessor* accessor,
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
            PStateEditControllerVesk* view = new PStateEditControllerVesk(accessor, table, allowUnfusedValues, stack);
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

PStateConfigControllerVesk::~PStateConfigControllerVesk() = default;

// The first typed write of a key fixes its type, so that a file holding custom tables loads.
void PStateConfigControllerVesk::writeInitialKeys()
{
    tableKey(0, "source").setValue<std::string>(sourceNameOf(CorePStateTable::Auto));
    tableKey(0, "size").setValue<unsigned int>(1);
    std::unique_ptr<CorePStateVesk> blank;
    if (tables && !tables->empty() && !tables->front()->pstates.empty())
        blank.reset(dynamic_cast<CorePStateVesk*>(tables->front()->pstates.front()->clone()));
    if (!blank && !accessor->topology()->cpus().empty())
        blank.reset(new CorePStateVesk(*accessor, accessor->topology()->cpus().front()));
    if (!blank)
        return;
    blank->setEnabled(false);
    blank->setFid(0);
    blank->setDid(0);
    blank->setVid(0);
    blank->setNbVid(0);
    blank->setNbFid(0);
    savePState(blank.get(), CPU_SETTINGS, 0, 0);
}

bool PStateConfigControllerVesk::needsReload()
{
    if (topLevelBool("useCOFVID") || topLevelBool("displayDisabledPStates") || !tables)
        return false;
    for (CorePStateTable* table : *tables)
        for (CorePState* pstate : table->pstates)
            if (!pstate->isEnabled())
                return true;
    return false;
}

void PStateConfigControllerVesk::onSave(CPUTopology::CPUs& cpus)
{
    PStateEditControllerVesk* shown = qobject_cast<PStateEditControllerVesk*>(stack->currentWidget());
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

void PStateConfigControllerVesk::onCancel()
{
    resetViews(pages);
}

void PStateConfigControllerVesk::onPStatesUpdated(CorePStateTable::CorePStateTableList* pstates)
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

void PStateConfigControllerVesk::onCPUSelected(const CPU* cpu)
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

void PStateConfigControllerVesk::onChange()
{
    emit change();
}

void PStateConfigControllerVesk::onConfigLoaded()
{
    restoreSystemPStateTables();
    std::string word = tableKey(0, "source").getValue<std::string>();
    if (word == sourceNameOf(CorePStateTable::Custom)) {
        loadCustomTables();
        return;
    }
    emit reloadPStates(word == sourceNameOf(CorePStateTable::Fused) ? CorePStateTable::Fused : CorePStateTable::Msr);
}

void PStateConfigControllerVesk::loadCustomTables()
{
    if (tables) {
        const int boostStates = boostStateCount(accessor);
        for (std::size_t t = 0; t < tables->size(); ++t)
            loadCustomTable((*tables)[t], static_cast<int>(t), boostStates);
    }
    onPStatesUpdated(tables);
    emit pstatesModified();
}

void PStateConfigControllerVesk::loadCustomTable(CorePStateTable* table, int t, int boostStates)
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
        CorePStateVesk& pstate = dynamic_cast<CorePStateVesk&>(*table->pstates[i]);
        pstate.setHardwareIndex(static_cast<int>(i));
        pstate.setSoftwareIndex(static_cast<int>(i) - boostStates);
        loadPState(&pstate, CPU_SETTINGS, t, static_cast<int>(i));
    }
}

void PStateConfigControllerVesk::allowUnfusedValuesToggled(bool allow)
{
    allowUnfusedValues = allow;
    setAllowUnfused(pages, allow);
}

void PStateConfigControllerVesk::saveSystemPStateTables()
{
    logDebug << L"Creating PStateTables for Saving PState Info" << std::flush;
    std::unique_ptr<CorePStateTable::CorePStateTableList> list(hardwareTables(accessor, "snapshot not stored"));
    if (!list)
        return;
    for (std::size_t t = 0; t < list->size(); ++t)
        for (std::size_t p = 0; p < (*list)[t]->pstates.size(); ++p)
            savePState((*list)[t]->pstates[p], SYSTEM, static_cast<int>(t), static_cast<int>(p));
}

void PStateConfigControllerVesk::restoreSystemPStateTables()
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

void PStateConfigControllerVesk::savePState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    CorePStateVesk& vesk = dynamic_cast<CorePStateVesk&>(*pstate);
    pstateKey(root, table, pstateIndex, "Enable").setValue<bool>(vesk.isEnabled());
    pstateKey(root, table, pstateIndex, "FID").setValue<unsigned int>(vesk.fid());
    pstateKey(root, table, pstateIndex, "DID").setValue<unsigned int>(vesk.did());
    pstateKey(root, table, pstateIndex, "VID").setValue<unsigned int>(vesk.vid());
    pstateKey(root, table, pstateIndex, "NbFID").setValue<unsigned int>(vesk.nbFid());
    pstateKey(root, table, pstateIndex, "NbVID").setValue<unsigned int>(vesk.nbVid());
}

void PStateConfigControllerVesk::loadPState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    CorePStateVesk& vesk = dynamic_cast<CorePStateVesk&>(*pstate);
    vesk.setEnabled(pstateKey(root, table, pstateIndex, "Enable").getValue<bool>());
    uint8_t code = vesk.fid();
    if (loadCode(root, table, pstateIndex, "FID", FID_BITS, code))
        vesk.setFid(code);
    code = vesk.did();
    if (loadCode(root, table, pstateIndex, "DID", DID_BITS, code))
        vesk.setDid(code);
    code = vesk.vid();
    if (loadCode(root, table, pstateIndex, "VID", VID_BITS, code))
        vesk.setVid(code);
    code = vesk.nbFid();
    if (loadCode(root, table, pstateIndex, "NbFID", NBFID_BITS, code))
        vesk.setNbFid(code);
    code = vesk.nbVid();
    if (loadCode(root, table, pstateIndex, "NbVID", NBVID_BITS, code))
        vesk.setNbVid(code);
}

void PStateConfigControllerVesk::applyToHardware()
{
    if (!tables)
        return;
    for (CorePStateTable* table : *tables)
        warnUnlessWritten(table->writeToHardware(CorePStateTable::Msr), table, "Writing the P-state registers");
    for (CorePStateTable* table : *tables) {
        CorePStateTableVesk* vesk = dynamic_cast<CorePStateTableVesk*>(table);
        if (!vesk || vesk->pstates.empty())
            continue;
        const unsigned highest = static_cast<unsigned>(vesk->pstates.size() - 1);
        if (vesk->pstateMaxVal() < highest)
            warnUnlessWritten(vesk->setPStateMaxVal(static_cast<uint8_t>(highest)), table, "Raising PstateMaxVal");
    }
}
