#include "highlevel/ui/editors/PStateConfigControllerBrix.h"

#include "app/ConfigException.h"
#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "app/LogStream.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStateEditControllerBrix.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "highlevel/ui/editors/PStateSourceNames.h"
#include "lowlevel/CPU.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateBrix.h"

#include <QHBoxLayout>
#include <QStackedWidget>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

using namespace PStatePageSupport;

namespace {
// Register field widths of the stored codes; VIDs have 6 bits from revision index 5 on.
constexpr unsigned FID_BITS = 6;
constexpr unsigned VID_BITS_OLD_REVISION = 5;
constexpr unsigned VID_BITS = 6;

using ConfigKeys::CPU_SETTINGS;

unsigned vidBitsOf(const CorePStateBrix& brix)
{
    return brix.revision() >= CorePStateBrix::SIX_BIT_VID_REVISION ? VID_BITS : VID_BITS_OLD_REVISION;
}

// The width a stored code of table t is loaded in: its table's P-states all share one revision.
std::function<unsigned(int, const std::string&)> storedBits(const CorePStateTable::CorePStateTableList* tables)
{
    return [tables](int t, const std::string& field) {
        if (field == ConfigKeys::FID)
            return FID_BITS;
        const CorePStateTable* table =
            tables && static_cast<std::size_t>(t) < tables->size() ? (*tables)[static_cast<std::size_t>(t)] : nullptr;
        const CorePStateBrix* brix =
            table && !table->pstates.empty() ? dynamic_cast<const CorePStateBrix*>(table->pstates.front()) : nullptr;
        return brix ? vidBitsOf(*brix) : VID_BITS;
    };
}
} // namespace

PStateConfigControllerBrix::PStateConfigControllerBrix(SystemAccessor* accessor,
                                                       CorePStateTable::CorePStateTableList* tables,
                                                       QWidget* parent)
    : PStateConfigController(parent), accessor(accessor), tables(tables), stack(nullptr), allowUnfusedValues(false)
{
    stack = new QStackedWidget(this);
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack);
    // The P-states of a node's tables list the node's CPUs: one view per node, keyed by its
    // first CPU, on the node's first table that holds P-states; every node has its own.
    const CPUTopology::CPUs& cpus = accessor->topology()->cpus();
    for (const CPU* cpu : cpus) {
        const CPU* key = cpu->node && !cpu->node->cpus.empty() ? cpu->node->cpus.front() : cpu;
        if (pages.count(key))
            continue;
        PStateEditControllerBrix* view =
            makeView<PStateEditControllerBrix>(accessor, tables, key, allowUnfusedValues, stack);
        if (!view)
            break;
        pages[key] = view;
        connect(view, SIGNAL(change()), this, SLOT(onChange()));
        stack->addWidget(view);
    }
    writeInitialKeys();
    if (!cpus.empty())
        onCPUSelected(cpus.front());
}

PStateConfigControllerBrix::~PStateConfigControllerBrix() = default;

// The first typed write of a key fixes its type, so that a file holding custom tables loads.
void PStateConfigControllerBrix::writeInitialKeys()
{
    tableKey(0, ConfigKeys::SOURCE).setValue<std::string>(sourceNameOf(CorePStateTable::Auto));
    pstateKey(CPU_SETTINGS, 0, 0, ConfigKeys::FID).setValue<unsigned int>(0);
    pstateKey(CPU_SETTINGS, 0, 0, ConfigKeys::VID).setValue<unsigned int>(0);
    writeInitialTableCPU();
    storedPStatesFromFilesOnly();
}

bool PStateConfigControllerBrix::needsReload()
{
    return false;
}

void PStateConfigControllerBrix::onSave(CPUTopology::CPUs& cpus)
{
    PStateEditControllerBrix* shown = qobject_cast<PStateEditControllerBrix*>(stack->currentWidget());
    if (!shown)
        throw std::runtime_error("Non PStateEditController on Widget Stack");
    if (!tables || countModified(shown, *tables, cpus) == 0) {
        onCancel();
        return;
    }
    if (shown->repeatsAFid()) {
        MessageBoxes::warning(this, "Cannot save PStates", "Two PStates have one FID; nothing was saved.",
                              QMessageBox::Ok);
        return;
    }
    clearStoredTables();
    for (std::size_t t = 0; t < tables->size(); ++t) {
        CorePStateTable* table = (*tables)[t];
        applyToTicked(shown, table, cpus);
        table->source = CorePStateTable::Custom;
        storeTable(static_cast<int>(t), table);
    }
    pointViewsAt(pages, tables);
    emit pstatesModified();
}

void PStateConfigControllerBrix::storeTable(int t, const CorePStateTable* table)
{
    tableKey(t, ConfigKeys::SOURCE).setValue<std::string>(sourceNameOf(CorePStateTable::Custom));
    storeTableCPU(CPU_SETTINGS, t, tableCPU(table));
    for (std::size_t p = 0; p < table->pstates.size(); ++p) {
        const CorePState* pstate = table->pstates[p];
        const int pi = static_cast<int>(p);
        pstateKey(CPU_SETTINGS, t, pi, ConfigKeys::FID).setValue<unsigned int>(pstate->fid());
        pstateKey(CPU_SETTINGS, t, pi, ConfigKeys::VID).setValue<unsigned int>(pstate->vid());
    }
}

void PStateConfigControllerBrix::onCancel()
{
    resetViews(pages);
}

void PStateConfigControllerBrix::onPStatesUpdated(CorePStateTable::CorePStateTableList* pstates)
{
    tables = pstates;
    pointViewsAt(pages, tables);
    storeSource();
}

// The tables' source in the tree, in its own word, whatever word a loaded file gave it: a file
// saved next names the source in force. The word "custom" alone would load tables that were
// never stored, or an earlier file's.
void PStateConfigControllerBrix::storeSource()
{
    if (!tables)
        return;
    clearStoredTables();
    for (std::size_t t = 0; t < tables->size(); ++t) {
        const CorePStateTable* table = (*tables)[t];
        if (table->source == CorePStateTable::Custom)
            storeTable(static_cast<int>(t), table);
        else
            tableKey(static_cast<int>(t), ConfigKeys::SOURCE).setValue<std::string>(sourceNameOf(table->source));
    }
}

void PStateConfigControllerBrix::onCPUSelected(const CPU* cpu)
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

void PStateConfigControllerBrix::onChange()
{
    emit change();
}

void PStateConfigControllerBrix::onConfigLoaded()
{
    std::string word = storedSourceWord();
    if (word == sourceNameOf(CorePStateTable::Custom)) {
        loadCustomTables();
        return;
    }
    CorePStateTable::Source source = CorePStateTable::Auto;
    if (reloadSourceOf(word, source))
        emit reloadPStates(source);
    else
        storeSource();
}

namespace {
// A Brix P-state is its FID's operating point: a table that gives one FID twice names one
// point twice, as a P-state register named twice does on the other families.
void checkRepeatedFids(std::size_t count)
{
    for (std::size_t t = 0; t < count; ++t) {
        const int ti = static_cast<int>(t);
        std::map<unsigned, unsigned> firstWithFid;
        const unsigned n = storedPStatesAt(ti);
        for (unsigned p = 0; p < n; ++p) {
            const unsigned fid = pstateKey(CPU_SETTINGS, ti, static_cast<int>(p), ConfigKeys::FID).getValue<unsigned int>();
            const auto first = firstWithFid.emplace(fid, p);
            if (!first.second)
                throw ConfigException("CPU " + std::to_string(t) + " (" + CPU_SETTINGS + "/" + ConfigKeys::PSTATE_TABLE
                                      + "[" + std::to_string(t) + "]): stored PStates " + std::to_string(first.first->second)
                                      + " and " + std::to_string(p) + " have one FID (" + std::to_string(fid)
                                      + "); a table holds each FID once.");
        }
    }
}
} // namespace

// What loadCustomTables reads, read before any page takes the load.
void PStateConfigControllerBrix::checkStoredConfiguration()
{
    checkStoredTableCPUs(accessor, CPU_SETTINGS);
    checkStoredTableCount(accessor, CPU_SETTINGS);
    if (!tables || storedSourceWord() != sourceNameOf(CorePStateTable::Custom))
        return;
    readStoredKeys(storedTableCount(CPU_SETTINGS), false, {ConfigKeys::FID, ConfigKeys::VID}, storedBits(tables));
    checkRepeatedFids(storedTableCount(CPU_SETTINGS));
}

// Every stored table is read before any table changes, counted as the check counts them. Each
// table reads the stored table of its CPU (storedTablePlace; by list position in a file from
// before the names). The tree then holds the tables as they stand, as after a Save: a table the
// file stores no P-state for keeps its own, and a later Save writes it.
void PStateConfigControllerBrix::loadCustomTables()
{
    if (tables) {
        readStoredKeys(storedTableCount(CPU_SETTINGS), false, {ConfigKeys::FID, ConfigKeys::VID}, storedBits(tables));
        for (std::size_t t = 0; t < tables->size(); ++t)
            loadCustomTable((*tables)[t], storedTablePlace(CPU_SETTINGS, tableCPU((*tables)[t]), static_cast<int>(t)));
        clearStoredTables();
        for (std::size_t t = 0; t < tables->size(); ++t)
            storeTable(static_cast<int>(t), (*tables)[t]);
    }
    onPStatesUpdated(tables);
    emit pstatesModified();
}

void PStateConfigControllerBrix::loadCustomTable(CorePStateTable* table, int t)
{
    table->source = CorePStateTable::Custom;
    if (t < 0) {
        const CPU* cpu = tableCPU(table);
        logWarn << L"No stored P-state table names CPU " << (cpu ? cpu->apicId : -1) << L"; its table keeps its own"
                << std::flush;
        return;
    }
    const unsigned n = storedPStatesAt(t);
    if (n == 0) {
        // A place the file holds no P-state for (the earlier file's, whose P-states went).
        logWarn << L"Stored P-state table " << t << L" holds no P-states; the table keeps its own" << std::flush;
        return;
    }
    if (table->pstates.empty()) {
        // Nothing to clone the stored P-states from.
        logWarn << L"P-state table " << t << L" holds no P-states; its stored P-states are not loaded" << std::flush;
        return;
    }
    while (table->pstates.size() > n) {
        delete table->pstates.back();
        table->pstates.pop_back();
    }
    for (unsigned i = 0; i < n; ++i) {
        // A P-state the table lacks is a clone of its last one, transition timings included.
        if (i >= table->pstates.size())
            table->pstates.push_back(table->pstates.back()->clone());
        CorePStateBrix& brix = dynamic_cast<CorePStateBrix&>(*table->pstates[i]);
        const int p = static_cast<int>(i);
        uint8_t code = brix.fid();
        if (loadCode(CPU_SETTINGS, t, p, ConfigKeys::FID, FID_BITS, code))
            brix.setFid(code);
        code = brix.vid();
        if (loadCode(CPU_SETTINGS, t, p, ConfigKeys::VID, vidBitsOf(brix), code))
            brix.setVid(code);
    }
}

void PStateConfigControllerBrix::allowUnfusedValuesToggled(bool allow)
{
    allowUnfusedValues = allow;
    setAllowUnfused(pages, allow);
}

// Brix keeps no register snapshot and stores its P-states itself.
void PStateConfigControllerBrix::saveSystemPStateTables() {}
void PStateConfigControllerBrix::restoreSystemPStateTables() {}
void PStateConfigControllerBrix::savePState(CorePState*, const std::string&, int, int) {}
void PStateConfigControllerBrix::loadPState(CorePState*, const std::string&, int, int) {}
