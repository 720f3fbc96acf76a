#include "highlevel/ui/editors/PStateConfigControllerTaly.h"

#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "app/LogStream.h"
#include "highlevel/ui/editors/PStateEditControllerTaly.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "highlevel/ui/editors/PStateRegisterSnapshot.h"
#include "highlevel/ui/editors/PStateSourceNames.h"
#include "lowlevel/CPU.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTableTaly.h"
#include "pstates/CorePStateTaly.h"

#include <QHBoxLayout>
#include <QStackedWidget>

#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

using namespace PStatePageSupport;

namespace {
// Register field widths of the stored codes.
constexpr unsigned FID_BITS = 6;
constexpr unsigned DID_BITS = 3;
constexpr unsigned VID_BITS = 7;

using ConfigKeys::CPU_SETTINGS;

unsigned storedBits(int, const std::string& field)
{
    return field == ConfigKeys::FID ? FID_BITS : field == ConfigKeys::DID ? DID_BITS : VID_BITS;
}
} // namespace

PStateConfigControllerTaly::PStateConfigControllerTaly(SystemAccessor* accessor,
                                                       CorePStateTable::CorePStateTableList* tables,
                                                       QWidget* parent)
    : PStateConfigController(parent), accessor(accessor), tables(tables), stack(nullptr), allowUnfusedValues(false)
{
    stack = new QStackedWidget(this);
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack);
    // Every CPU has its own view, also one whose registers could not be read.
    const CPUTopology::CPUs& cpus = accessor->topology()->cpus();
    for (const CPU* cpu : cpus) {
        PStateEditControllerTaly* view =
            makeView<PStateEditControllerTaly>(accessor, tables, cpu, allowUnfusedValues, stack);
        if (!view)
            break;
        pages[cpu] = view;
        connect(view, SIGNAL(change()), this, SLOT(onChange()));
        stack->addWidget(view);
    }
    writeInitialKeys();
    saveSystemPStateTables();
    if (!cpus.empty())
        onCPUSelected(cpus.front());
}

PStateConfigControllerTaly::~PStateConfigControllerTaly() = default;

// The first typed write of a key fixes its type, so that a file holding custom tables loads.
void PStateConfigControllerTaly::writeInitialKeys()
{
    tableKey(0, ConfigKeys::SOURCE).setValue<std::string>(sourceNameOf(CorePStateTable::Auto));
    pstateKey(CPU_SETTINGS, 0, 0, ConfigKeys::ENABLE).setValue<bool>(false);
    pstateKey(CPU_SETTINGS, 0, 0, ConfigKeys::FID).setValue<unsigned int>(0);
    pstateKey(CPU_SETTINGS, 0, 0, ConfigKeys::DID).setValue<unsigned int>(0);
    pstateKey(CPU_SETTINGS, 0, 0, ConfigKeys::VID).setValue<unsigned int>(0);
    storeCurrentCodes(CPU_SETTINGS, 0, 0, 0, 0);
    writeInitialHardwareIndex();
    writeInitialTableCPU();
    storedPStatesFromFilesOnly();
}

bool PStateConfigControllerTaly::needsReload()
{
    return false;
}

void PStateConfigControllerTaly::onSave(CPUTopology::CPUs& cpus)
{
    PStateEditControllerTaly* shown = qobject_cast<PStateEditControllerTaly*>(stack->currentWidget());
    if (!shown)
        throw std::runtime_error("Non PStateEditController on Widget Stack");
    if (!tables || countModified(shown, *tables, cpus) == 0) {
        onCancel();
        return;
    }
    if (shown->sharesHardwareIndex()) {
        warnSharedIndex(this);
        return;
    }
    std::vector<std::set<int>> before;
    for (const CorePStateTable* table : *tables)
        before.push_back(hardwareIndexes(table));
    warnUnreadCPUs(accessor, *tables, cpus);
    const std::set<int> unreadOnShown = unreadRegisters(shown->table());
    clearStoredTables();
    for (std::size_t t = 0; t < tables->size(); ++t) {
        CorePStateTable* table = (*tables)[t];
        applyToTicked(shown, table, cpus, unreadOnShown);
        table->source = CorePStateTable::Custom;
    }
    warnUnreadKept(shown->table());
    storeTables();
    pointViewsAt(pages, tables);
    if (topLevelBool(ConfigKeys::USE_PSTATE_CONTROL)) {
        // A table whose write failed keeps its registers, the deleted P-states' with them.
        const std::vector<bool> written = applyToHardware();
        const bool removedDisabled =
            disableRemovedRegisters(accessor, *tables, written, before, CorePStateTaly::PSTATE_REGISTER_COUNT);
        warnUnlessSaved(this, *tables, removedDisabled);
    }
    saveSystemPStateTables();
    emit pstatesModified();
}

// Each table at its CPU's place, naming its CPU; a CPU without a table keeps its place,
// holding no P-state, which a load passes over.
void PStateConfigControllerTaly::storeTables()
{
    const CPUTopology::CPUs& cpus = accessor->topology()->cpus();
    for (std::size_t c = 0; c < cpus.size(); ++c) {
        storeTable(static_cast<int>(c), tables ? tables->tableForCPU(cpus[c]) : nullptr);
        storeTableCPU(CPU_SETTINGS, static_cast<int>(c), cpus[c]);
    }
}

// A register the table could not read keeps its place, marked unread and without fields, so
// that a load leaves it as it is.
void PStateConfigControllerTaly::storeTable(int t, const CorePStateTable* table)
{
    tableKey(t, ConfigKeys::SOURCE).setValue<std::string>(sourceNameOf(CorePStateTable::Custom));
    const std::vector<StoredPlace> places = storedPlaces(table);
    for (std::size_t p = 0; p < places.size(); ++p) {
        CorePState* pstate = places[p].pstate;
        const int pi = static_cast<int>(p);
        if (!pstate) {
            storeUnreadPlace(t, pi, places[p].index);
            continue;
        }
        savePState(pstate, CPU_SETTINGS, t, pi);
        storeFirmwareCapped(*pstate, CPU_SETTINGS, t, pi);
        pstateKey(CPU_SETTINGS, t, pi, ConfigKeys::HW_INDEX)
            .setValue<unsigned int>(static_cast<unsigned>(pstate->hardwareIndex()));
    }
}

void PStateConfigControllerTaly::onCancel()
{
    resetViews(pages);
}

void PStateConfigControllerTaly::onPStatesUpdated(CorePStateTable::CorePStateTableList* pstates)
{
    tables = pstates;
    pointViewsAt(pages, tables);
    if (!tables || tables->empty())
        return;
    storeSource();
    snapshotInForce = false;
    // The fused table is the whole of its CPU's P-states: every register beyond it goes back to
    // what it held at start-up. A custom table comes with its register snapshot, written before.
    const CorePStateTable::Source source = tables->front()->source;
    const bool writes = topLevelBool(ConfigKeys::USE_PSTATE_CONTROL);
    if (writes && source == CorePStateTable::Fused)
        lastWritten = writeLoadedTables(tables, "Writing the P-state registers");
    else if (writes && source == CorePStateTable::Custom)
        applyToHardware();
    // Whatever the load wrote, a file saved next brings back the registers as they stand now.
    saveSystemPStateTables();
}

// The tables' source in the tree, in its own word, whatever word a loaded file gave it: a file
// saved next names the source in force. The word "custom" alone would load tables that were
// never stored. Tables read from a source the window hides (the registers read again after a
// load, with the FMax workaround) are stored as they stand: a file naming that source would
// leave the tables there. So are the tables while the registers hold a loaded snapshot, until
// they are read again from them: a firmware word would put the start-up registers back over it.
void PStateConfigControllerTaly::storeSource()
{
    if (!tables || tables->empty())
        return;
    const CorePStateTable::Source source = tables->front()->source;
    if (source == CorePStateTable::Custom || hidesSource(source) || snapshotInForce) {
        clearStoredTables();
        storeTables();
    } else {
        tableKey(0, ConfigKeys::SOURCE).setValue<std::string>(sourceNameOf(source));
    }
}

void PStateConfigControllerTaly::onCPUSelected(const CPU* cpu)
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

void PStateConfigControllerTaly::onChange()
{
    emit change();
}

// A load that leaves the tables and registers as they are still leaves the file's register
// snapshot out of the tree: a file saved next holds the registers as they stand.
void PStateConfigControllerTaly::onConfigLoaded()
{
    snapshotInForce = false;
    // The tables and registers of that mode would leave P-state register 0 disabled, and the
    // window offers nothing to switch the mode off.
    if (topLevelBool(ConfigKeys::POWER_MEASUREMENT_MODE) && !hasFMaxWorkaround()) {
        logWarn << L"The configuration was saved in power measurement mode, which this processor does not offer: "
                   L"the mode stays off and the P-state tables and registers stay as they are"
                << std::flush;
        storeSource();
        saveSystemPStateTables();
        return;
    }
    std::string word = storedSourceWord();
    if (word == sourceNameOf(CorePStateTable::Custom)) {
        loadCustomTables();
        return;
    }
    CorePStateTable::Source source = CorePStateTable::Auto;
    const bool reloads = reloadSourceOf(word, source);
    if (reloads && hidesSource(source)) {
        logWarn << L"Taly B1b FMax workaround is present: the stored P-state source \""
                << std::wstring(word.begin(), word.end())
                << L"\" would put the P-states in an invalid order; the P-state tables stay as they are"
                << std::flush;
        storeSource();
        saveSystemPStateTables();
        return;
    }
    restoreSystemPStateTables();
    saveSystemPStateTables();
    if (reloads) {
        emit reloadPStates(source);
        return;
    }
    snapshotInForce = topLevelBool(ConfigKeys::USE_PSTATE_CONTROL);
    storeSource();
}

// With the FMax workaround the window offers no load from the registers or the fused values.
bool PStateConfigControllerTaly::hidesSource(CorePStateTable::Source source) const
{
    return (source == CorePStateTable::Msr || source == CorePStateTable::Fused) && hasFMaxWorkaround();
}

// The window offers the power measurement mode only with the FMax workaround.
bool PStateConfigControllerTaly::hasFMaxWorkaround() const
{
    const CorePStateTableTaly* first =
        tables && !tables->empty() ? dynamic_cast<const CorePStateTableTaly*>(tables->front()) : nullptr;
    return first && first->hasFMaxWorkaround();
}

// The indexes a stored table may name: the registers, or any while no table is written to them.
int PStateConfigControllerTaly::registerLimit()
{
    return indexLimit(topLevelBool(ConfigKeys::USE_PSTATE_CONTROL), CorePStateTaly::PSTATE_REGISTER_COUNT);
}

bool PStateConfigControllerTaly::acceptsStoredTables()
{
    if (storedSourceWord() != sourceNameOf(CorePStateTable::Custom))
        return true;
    const std::size_t places = accessor->topology()->cpus().size();
    for (std::size_t c = 0; c < places; ++c) {
        const int ti = static_cast<int>(c);
        std::vector<int> indexes;
        const StoredIndexes kind = storedHardwareIndexes(ti, storedElementCount(CPU_SETTINGS, ti), registerLimit(), indexes);
        if (!loadable(kind)) {
            refuseStoredIndexes(this, kind);
            return false;
        }
    }
    return true;
}

// What loadCustomTables reads, read before any page takes the load.
void PStateConfigControllerTaly::checkStoredConfiguration()
{
    checkStoredTableCPUs(accessor, CPU_SETTINGS);
    checkStoredTableCount(accessor, CPU_SETTINGS);
    std::unique_ptr<CorePState> scratch;
    if (tables && !tables->empty() && !tables->front()->pstates.empty())
        scratch.reset(tables->front()->pstates.front()->clone());
    PStateRegisterSnapshot(accessor, *this).check(scratch.get(), CorePStateTaly::PSTATE_REGISTER_COUNT);
    if (!tables || storedSourceWord() != sourceNameOf(CorePStateTable::Custom))
        return;
    const std::size_t places = accessor->topology()->cpus().size();
    for (std::size_t c = 0; c < places; ++c)
        checkStoredIndexes(static_cast<int>(c), storedElementCount(CPU_SETTINGS, static_cast<int>(c)), registerLimit());
    readStoredKeys(storedTableCount(CPU_SETTINGS), true, {ConfigKeys::FID, ConfigKeys::DID, ConfigKeys::VID},
                   storedBits);
    readStoredCurrents(storedTableCount(CPU_SETTINGS));
}

// Every stored table is read before any table or register changes: a missing key fails the
// load, and stored indexes that do not place every P-state on a register of its own refuse
// it. Each table reads the stored table of its CPU (storedTablePlace); a CPU without one, or
// with an empty place, keeps its table as it is.
void PStateConfigControllerTaly::loadCustomTables()
{
    if (!tables) {
        onPStatesUpdated(tables);
        emit pstatesModified();
        return;
    }
    if (!acceptsStoredTables())
        return;
    readStoredKeys(storedTableCount(CPU_SETTINGS), true, {ConfigKeys::FID, ConfigKeys::DID, ConfigKeys::VID},
                   storedBits);
    readStoredCurrents(storedTableCount(CPU_SETTINGS));
    std::vector<int> places;
    std::vector<std::vector<int>> indexes(tables->size());
    for (std::size_t t = 0; t < tables->size(); ++t) {
        const CPU* cpu = tableCPU((*tables)[t]);
        places.push_back(storedTablePlace(CPU_SETTINGS, cpu, tablePlace(accessor, cpu)));
        if (places[t] >= 0)
            storedHardwareIndexes(places[t], storedPStatesAt(places[t]), registerLimit(), indexes[t]);
    }
    std::unique_ptr<CorePStateTable::CorePStateTableList> registers(
        hardwareTables(accessor, "stored P-states placed without the registers' own fields"));
    restoreSystemPStateTables();
    std::vector<std::set<int>> before;
    for (std::size_t t = 0; t < tables->size(); ++t) {
        CorePStateTable* table = (*tables)[t];
        before.push_back(hardwareIndexes(table));
        loadCustomTable(table, registers ? registers->tableForCPU(tableCPU(table)) : nullptr, places[t], indexes[t]);
    }
    onPStatesUpdated(tables);
    // As after a Save: a register the loaded table gives up does not come back from the
    // registers (a table saved in power measurement mode leaves P-state register 0 unused),
    // unless the table's write failed.
    if (topLevelBool(ConfigKeys::USE_PSTATE_CONTROL))
        disableRemovedRegisters(accessor, *tables, lastWritten, before, CorePStateTaly::PSTATE_REGISTER_COUNT);
    saveSystemPStateTables();
    emit pstatesModified();
}

namespace {
// The table's Taly P-state on a hardware index; null when it has none.
const CorePStateTaly* withIndex(const CorePStateTable* table, int index)
{
    if (table)
        for (const CorePState* pstate : table->pstates)
            if (pstate->hardwareIndex() == index)
                if (const CorePStateTaly* taly = dynamic_cast<const CorePStateTaly*>(pstate))
                    return taly;
    return nullptr;
}
} // namespace

// Each stored P-state goes on its index. It starts as a copy of the table's P-state on that
// index, else of what its register holds, else of the one before it, so that the fields the
// configuration does not hold (the currents, in a file from before their keys) keep the values
// of their register.
void PStateConfigControllerTaly::loadCustomTable(CorePStateTable* table, const CorePStateTable* registers, int t,
                                                 const std::vector<int>& indexes)
{
    table->source = CorePStateTable::Custom;
    if (indexes.empty())
        return;
    if (table->pstates.empty()) {
        // Nothing to clone the stored P-states from.
        logWarn << L"P-state table " << t << L" holds no P-states; its stored P-states are not loaded" << std::flush;
        return;
    }
    std::vector<std::unique_ptr<CorePStateTaly>> loaded;
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        const int p = static_cast<int>(i);
        const CorePStateTaly* from = withIndex(table, indexes[i]);
        // A P-state stored unread leaves its register as it is: the table keeps its own P-state
        // there, or holds none, and nothing is loaded into it.
        const bool unread = storedUnread(t, p);
        if (unread && !from)
            continue;
        if (!from)
            from = withIndex(registers, indexes[i]);
        if (!from)
            from = loaded.empty() ? &dynamic_cast<const CorePStateTaly&>(*table->pstates.front()) : loaded.back().get();
        loaded.emplace_back(from->clone());
        CorePStateTaly& taly = *loaded.back();
        taly.setHardwareIndex(indexes[i]);
        if (unread)
            continue;
        loadPState(&taly, CPU_SETTINGS, t, p);
        loadFirmwareCapped(taly, CPU_SETTINGS, t, p);
    }
    for (CorePState* pstate : table->pstates)
        delete pstate;
    table->pstates.clear();
    for (std::unique_ptr<CorePStateTaly>& pstate : loaded)
        table->pstates.push_back(pstate.release());
}

void PStateConfigControllerTaly::allowUnfusedValuesToggled(bool allow)
{
    allowUnfusedValues = allow;
    setAllowUnfused(pages, allow);
}

void PStateConfigControllerTaly::saveSystemPStateTables()
{
    PStateRegisterSnapshot(accessor, *this).store();
}

// The page writes the P-state registers only while usePStateControl is on; so does a load.
void PStateConfigControllerTaly::restoreSystemPStateTables()
{
    if (topLevelBool(ConfigKeys::USE_PSTATE_CONTROL))
        PStateRegisterSnapshot(accessor, *this).write();
}

void PStateConfigControllerTaly::savePState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    pstateKey(root, table, pstateIndex, ConfigKeys::ENABLE).setValue<bool>(pstate->isEnabled());
    pstateKey(root, table, pstateIndex, ConfigKeys::FID).setValue<unsigned int>(pstate->fid());
    pstateKey(root, table, pstateIndex, ConfigKeys::DID).setValue<unsigned int>(pstate->did());
    pstateKey(root, table, pstateIndex, ConfigKeys::VID).setValue<unsigned int>(pstate->vid());
    storeCurrents(dynamic_cast<const CorePStateTaly&>(*pstate), root, table, pstateIndex);
}

void PStateConfigControllerTaly::loadPState(CorePState* pstate, const std::string& root, int table, int pstateIndex)
{
    CorePStateTaly& taly = dynamic_cast<CorePStateTaly&>(*pstate);
    taly.setEnabled(pstateKey(root, table, pstateIndex, ConfigKeys::ENABLE).getValue<bool>());
    uint8_t code = taly.fid();
    if (loadCode(root, table, pstateIndex, ConfigKeys::FID, FID_BITS, code))
        taly.setFid(code);
    code = taly.did();
    if (loadCode(root, table, pstateIndex, ConfigKeys::DID, DID_BITS, code))
        taly.setDid(code);
    code = taly.vid();
    if (loadCode(root, table, pstateIndex, ConfigKeys::VID, VID_BITS, code))
        taly.setVid(code);
    loadCurrents(taly, root, table, pstateIndex);
}

std::vector<bool> PStateConfigControllerTaly::applyToHardware()
{
    lastWritten = writeTables(tables, "Writing the P-state registers");
    return lastWritten;
}
