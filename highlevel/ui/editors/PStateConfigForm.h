#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGFORM_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGFORM_H

#include "app/ConfigException.h"
#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "app/LogStream.h"
#include "highlevel/ui/editors/PStateConfigController.h"
#include "highlevel/ui/editors/PStateConfigFlow.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "highlevel/ui/editors/PStateRegisterSnapshot.h"
#include "highlevel/ui/editors/PStateSourceNames.h"
#include "lowlevel/CPU.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePState.h"
#include "pstates/UnreadBoostedCount.h"

#include <QHBoxLayout>
#include <QStackedWidget>

#include <map>
#include <set>
#include <vector>
#include <memory>
#include <stdexcept>
#include <string>

// The "PState Configuration" page as the indexed families (Vesk, Sorn, Pirk, Cadi, Mure)
// share it: one edit view per core P-state table, saved to the ticked CPUs, to the
// configuration (with a snapshot of the registers under "System") and, unless useCOFVID is on,
// to the P-state registers. Not a QObject: the page (owner, a PStateConfigPage) holds it, owns
// the signals and slots and calls it through PStateConfigFlow; the family's page keeps its own
// stored fields (savePState, loadPState). A CPU's view is
// made when the CPU is first shown: a machine of many cores would otherwise fill five combo
// boxes per P-state per core before the window opens.
//
// Types names the family's view (View) and P-state (PState) and gives:
//   blankFields(PState&)                 the family's own fields of a blank P-state set to 0;
//   boostStates(accessor, table)         the boosted count that loaded P-states are indexed by;
//   softwareIndex(position, boostStates) the software index of a loaded P-state.
template <class Types>
class PStateConfigForm : public PStateConfigFlow
{
public:
    using View = typename Types::View;
    using PState = typename Types::PState;

    PStateConfigForm(PStateConfigController& owner, SystemAccessor* accessor,
                     CorePStateTable::CorePStateTableList* tables)
        : owner(owner), accessor(accessor), tables(tables), stack(nullptr), allowUnfusedValues(false),
          snapshotInForce(false)
    {
    }

    PStateConfigForm(const PStateConfigForm&) = delete;
    PStateConfigForm& operator=(const PStateConfigForm&) = delete;

    // Notes one page per CPU, stores the blank keys and the register snapshot, and shows the
    // first CPU's view. Every CPU has its own page, also one whose registers could not be
    // read (its table holds no P-state, or the list has none): it shows no other CPU's rows.
    // The owner's slot onChange() hears every view.
    void build() override
    {
        stack = new QStackedWidget(&owner);
        QHBoxLayout* layout = new QHBoxLayout(&owner);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(stack);
        const CPUTopology::CPUs& cpus = accessor->topology()->cpus();
        for (const CPU* cpu : cpus)
            pages[cpu] = Page{PStatePageSupport::tableShownFor(tables, cpu), nullptr};
        writeInitialKeys();
        saveSystemPStateTables();
        if (!cpus.empty())
            onCPUSelected(cpus.front());
    }

    bool needsReload() const override
    {
        using PStatePageSupport::topLevelBool;
        if (topLevelBool(ConfigKeys::USE_COFVID) || topLevelBool(ConfigKeys::DISPLAY_DISABLED_PSTATES) || !tables)
            return false;
        for (CorePStateTable* table : *tables)
            for (CorePState* pstate : table->pstates)
                if (!pstate->isEnabled())
                    return true;
        return false;
    }

    void onSave(CPUTopology::CPUs& cpus) override
    {
        using namespace PStatePageSupport;
        View* shown = qobject_cast<View*>(stack->currentWidget());
        if (!shown)
            throw std::runtime_error("Non PStateEditController on Widget Stack");
        if (!tables || countModified(shown, *tables, cpus) == 0) {
            onCancel();
            return;
        }
        if (shown->sharesHardwareIndex()) {
            warnSharedIndex(&owner);
            return;
        }
        if (!topLevelBool(ConfigKeys::USE_COFVID) && refusesUnreadBoostedCount(&owner, *tables))
            return;
        std::vector<std::set<int>> before;
        for (const CorePStateTable* table : *tables)
            before.push_back(hardwareIndexes(table));
        warnUnreadCPUs(accessor, *tables, cpus);
        const std::set<int> unreadOnShown = unreadRegisters(shown->table());
        for (std::size_t t = 0; t < tables->size(); ++t) {
            CorePStateTable* table = (*tables)[t];
            applyToTicked(shown, table, cpus, unreadOnShown);
            table->source = CorePStateTable::Custom;
        }
        warnUnreadKept(shown->table());
        storeTables();
        pointPagesAt(tables);
        if (!topLevelBool(ConfigKeys::USE_COFVID)) {
            // A table whose write failed keeps its registers, the deleted P-states' with them.
            const std::vector<bool> written = writeTables(tables, "Writing the P-state registers");
            const bool removedDisabled = disableRemovedRegisters(accessor, *tables, written, before, View::MAX_ROWS);
            warnUnlessSaved(&owner, *tables, removedDisabled);
        }
        saveSystemPStateTables();
        emit owner.pstatesModified();
    }

    // A view not made yet shows its table afresh when it is made.
    void onCancel() override
    {
        for (auto& entry : pages)
            if (entry.second.view)
                entry.second.view->reset();
    }

    // Tables loaded from a source, or read again, and written where the source is written.
    // Whatever the load wrote (a firmware load puts the start-up registers back, even one that
    // then fails), the snapshot holds the registers as they stand now, so that a file saved
    // next brings back these and never those of an earlier Save.
    void onPStatesUpdated(CorePStateTable::CorePStateTableList* pstates) override
    {
        takeTables(pstates);
        snapshotInForce = false;
        saveSystemPStateTables();
    }

    void onCPUSelected(const CPU* cpu) override
    {
        auto it = pages.find(cpu);
        if (it == pages.end() && cpu) {
            for (it = pages.begin(); it != pages.end(); ++it)
                if (it->first && it->first->apicId == cpu->apicId)
                    break;
        }
        if (it == pages.end())
            return;
        if (View* view = viewOf(it->second))
            stack->setCurrentWidget(view);
    }

    void onConfigLoaded() override
    {
        snapshotInForce = false;
        std::string word = PStatePageSupport::storedSourceWord();
        if (word == sourceNameOf(CorePStateTable::Custom)) {
            loadCustomTables();
            return;
        }
        restoreSystemPStateTables();
        saveSystemPStateTables();
        // The tables keep the source the configuration names; "auto" leaves them as they are.
        CorePStateTable::Source source = CorePStateTable::Auto;
        if (PStatePageSupport::reloadSourceOf(word, source)) {
            emit owner.reloadPStates(source);
        } else {
            snapshotInForce = true;
            storeSource();
        }
    }

    void allowUnfusedValuesToggled(bool allow) override
    {
        allowUnfusedValues = allow;
        for (auto& entry : pages)
            if (entry.second.view)
                entry.second.view->setAllowUnfusedValues(allow);
    }

    void saveSystemPStateTables() override { PStateRegisterSnapshot(accessor, owner).store(); }

    void restoreSystemPStateTables() override { PStateRegisterSnapshot(accessor, owner).write(); }

    bool acceptsStoredTables() override
    {
        const PStatePageSupport::StoredIndexes kind = checkStoredTables();
        PStatePageSupport::refuseStoredIndexes(&owner, kind);
        return PStatePageSupport::loadable(kind);
    }

    // The dry read of a load: every stored P-state that onConfigLoaded reads (the custom tables
    // when the source is "custom", and the register snapshot) is read into a scratch P-state by
    // the family's own loadPState; the counts are checked against the machine and the file.
    void checkStoredConfiguration() override
    {
        using namespace PStatePageSupport;
        checkStoredTableCPUs(accessor, CPU_SETTINGS);
        checkStoredTableCount(accessor, CPU_SETTINGS);
        std::unique_ptr<PState> scratch = scratchPState();
        PStateRegisterSnapshot snapshot(accessor, owner);
        if (!scratch) {
            snapshot.check(nullptr, View::MAX_ROWS);
            return;
        }
        const std::string word = storedSourceWord();
        const bool custom = word == sourceNameOf(CorePStateTable::Custom);
        if (word == sourceNameOf(CorePStateTable::Pss) || word == sourceNameOf(CorePStateTable::Xpss))
            refuseUnreadBoostedCount();
        const std::size_t places = accessor->topology()->cpus().size();
        for (std::size_t c = 0; c < places; ++c) {
            const int t = static_cast<int>(c);
            if (storedElementCount(CPU_SETTINGS, t) == 0)
                continue;
            if (custom && !topLevelBool(ConfigKeys::USE_COFVID))
                refuseUnreadBoostedCount();
            const unsigned size = checkedStoredSize(t, registerLimit());
            if (custom)
                checkStoredIndexes(t, size, registerLimit());
            for (unsigned i = 0; custom && i < size; ++i) {
                const int p = static_cast<int>(i);
                if (!storedUnread(t, p))
                    dryRead(CPU_SETTINGS, t, p, [&] { owner.loadPState(scratch.get(), CPU_SETTINGS, t, p); });
            }
        }
        snapshot.check(scratch.get(), View::MAX_ROWS);
    }

    // Tables that count their software P-states from a boosted count that could not be read
    // cannot be loaded: their registers cannot be told apart.
    void refuseUnreadBoostedCount() const
    {
        const std::string reason = UnreadBoostedCount::reason(tables);
        if (!reason.empty())
            throw ConfigException("The P-state tables cannot be loaded: " + reason + ".");
    }

    // How the stored custom tables would place their P-states: the first refusal, else ByIndex.
    PStatePageSupport::StoredIndexes checkStoredTables() const
    {
        using namespace PStatePageSupport;
        if (storedSourceWord() != sourceNameOf(CorePStateTable::Custom))
            return StoredIndexes::ByIndex;
        const std::size_t places = accessor->topology()->cpus().size();
        for (std::size_t c = 0; c < places; ++c) {
            const int ti = static_cast<int>(c);
            unsigned n = 0;
            if (storedElementCount(CPU_SETTINGS, ti) == 0 || !storedUnsigned(tableKey(ti, ConfigKeys::SIZE), n))
                continue;
            std::vector<int> indexes;
            const StoredIndexes kind = storedHardwareIndexes(ti, n, registerLimit(), indexes);
            if (!loadable(kind))
                return kind;
        }
        return StoredIndexes::ByIndex;
    }

    // Writes every table to the P-state registers; a failing table stops at its first failing
    // register and the next tables are still written. Then each node's PstateMaxVal, over all
    // its tables; a node with a refused or failed table keeps it as it was.
    void applyToHardware() override
    {
        PStatePageSupport::writeTables(tables, "Writing the P-state registers");
    }

private:
    // The loaded tables shown and stored; a custom or fused table written to the registers. The
    // fused table is the whole of its CPU's P-states: every register beyond it goes back to what
    // it held at start-up. A custom table comes with its register snapshot, written before it.
    void takeTables(CorePStateTable::CorePStateTableList* pstates)
    {
        using namespace PStatePageSupport;
        tables = pstates;
        pointPagesAt(tables);
        if (!tables || tables->empty())
            return;
        storeSource();
        const CorePStateTable::Source source = tables->front()->source;
        if (topLevelBool(ConfigKeys::USE_COFVID))
            return;
        if (source == CorePStateTable::Fused)
            writeLoadedTables(tables, "Writing the P-state registers");
        else if (source == CorePStateTable::Custom)
            applyToHardware();
    }

    // The tables' source in the tree, in its own word, whatever word a loaded file gave it: a
    // file saved next names the source in force. The word "custom" alone would load tables
    // that were never stored. While the registers hold a loaded snapshot, and until the tables
    // are read again from them, the tables are stored as they stand: a firmware word would put
    // the start-up registers back over the values that load wrote.
    void storeSource()
    {
        if (!tables || tables->empty())
            return;
        const CorePStateTable::Source source = tables->front()->source;
        if (source == CorePStateTable::Custom || snapshotInForce)
            storeTables();
        else
            PStatePageSupport::tableKey(0, ConfigKeys::SOURCE).setValue<std::string>(sourceNameOf(source));
    }

    // The table a CPU's view shows, and the view once it is made.
    struct Page
    {
        CorePStateTable* table;
        View* view;
    };

    // The page's view, made on first use from its table and the unfused switch as they are
    // now. A view cannot be made without a table: one made from another table is emptied;
    // with no table at all there is none (null), and every other view is empty too.
    View* viewOf(Page& page)
    {
        if (page.view)
            return page.view;
        CorePStateTable* from = page.table;
        if (!from && tables && !tables->empty())
            from = tables->front();
        if (!from)
            return nullptr;
        page.view = new View(accessor, from, allowUnfusedValues, stack);
        if (from != page.table)
            page.view->setTable(page.table);
        QObject::connect(page.view, SIGNAL(change()), &owner, SLOT(onChange()));
        stack->addWidget(page.view);
        return page.view;
    }

    void pointPagesAt(const CorePStateTable::CorePStateTableList* list)
    {
        for (auto& entry : pages) {
            entry.second.table = PStatePageSupport::tableShownFor(list, entry.first);
            if (entry.second.view)
                entry.second.view->setTable(entry.second.table);
        }
    }

    // Each table at its CPU's place, naming its CPU; a CPU without a table gets an empty one
    // there, which a load passes over.
    void storeTables()
    {
        using namespace PStatePageSupport;
        const CPUTopology::CPUs& cpus = accessor->topology()->cpus();
        for (std::size_t c = 0; c < cpus.size(); ++c) {
            const CorePStateTable* table = tables ? tables->tableForCPU(cpus[c]) : nullptr;
            storeTable(static_cast<int>(c), table);
            storeTableCPU(CPU_SETTINGS, static_cast<int>(c), cpus[c]);
        }
    }

    // A register the table could not read keeps its place, marked unread and without fields,
    // so that a load leaves it as it is.
    void storeTable(int t, const CorePStateTable* table)
    {
        using namespace PStatePageSupport;
        tableKey(t, ConfigKeys::SOURCE).setValue<std::string>(sourceNameOf(CorePStateTable::Custom));
        const std::vector<StoredPlace> places = storedPlaces(table);
        clearStoredPStates(t);
        tableKey(t, ConfigKeys::SIZE).setValue<unsigned int>(static_cast<unsigned>(places.size()));
        for (std::size_t p = 0; p < places.size(); ++p) {
            const int pi = static_cast<int>(p);
            if (!places[p].pstate) {
                storeUnreadPlace(t, pi, places[p].index);
                continue;
            }
            owner.savePState(places[p].pstate, CPU_SETTINGS, t, pi);
            storeFirmwareCapped(*places[p].pstate, CPU_SETTINGS, t, pi);
            storeHardwareIndex(CPU_SETTINGS, t, pi, places[p].index);
        }
    }

    // A P-state of the family to read stored keys into, touching no table; null without a CPU.
    std::unique_ptr<PState> scratchPState() const
    {
        std::unique_ptr<PState> scratch;
        if (tables && !tables->empty() && !tables->front()->pstates.empty())
            scratch.reset(dynamic_cast<PState*>(tables->front()->pstates.front()->clone()));
        if (!scratch && !accessor->topology()->cpus().empty())
            scratch.reset(new PState(*accessor, accessor->topology()->cpus().front()));
        return scratch;
    }

    // The first typed write of a key fixes its type, so that a file holding custom tables loads.
    void writeInitialKeys()
    {
        using PStatePageSupport::tableKey;
        tableKey(0, ConfigKeys::SOURCE).setValue<std::string>(sourceNameOf(CorePStateTable::Auto));
        tableKey(0, ConfigKeys::SIZE).setValue<unsigned int>(1);
        std::unique_ptr<PState> blank = scratchPState();
        if (!blank)
            return;
        blank->setEnabled(false);
        blank->setVid(0);
        Types::blankFields(*blank);
        owner.savePState(blank.get(), CPU_SETTINGS, 0, 0);
        PStatePageSupport::writeInitialHardwareIndex();
        PStatePageSupport::writeInitialTableCPU();
        // A table stored by an earlier Save never stands in for one the loaded file lacks.
        PStatePageSupport::storedPStatesFromFilesOnly();
    }

    // Every stored table is read before any table or register changes: a missing key fails the
    // load, and stored indexes that do not place every P-state on a register of its own refuse
    // it, with every table and register as it was. Then the "System" snapshot and the tables are
    // written. Each table reads the stored table of its CPU (storedTablePlace).
    void loadCustomTables()
    {
        if (!acceptsStoredTables())
            return;
        if (tables) {
            std::unique_ptr<CorePStateTable::CorePStateTableList> registers(
                PStatePageSupport::hardwareTables(accessor, "stored P-states placed without the registers' own fields"));
            std::vector<std::vector<std::unique_ptr<CorePState>>> loaded;
            for (std::size_t t = 0; t < tables->size(); ++t) {
                CorePStateTable* table = (*tables)[t];
                const CPU* cpu = PStatePageSupport::tableCPU(table);
                const CorePStateTable* own = registers ? registers->tableForCPU(cpu) : nullptr;
                const int place = PStatePageSupport::storedTablePlace(CPU_SETTINGS, cpu,
                                                                      PStatePageSupport::tablePlace(accessor, cpu));
                loaded.push_back(readCustomTable(table, own, place, Types::boostStates(accessor, table)));
            }
            restoreSystemPStateTables();
            for (std::size_t t = 0; t < tables->size(); ++t)
                replacePStates((*tables)[t], loaded[t]);
        } else {
            restoreSystemPStateTables();
        }
        onPStatesUpdated(tables);
        emit owner.pstatesModified();
    }

    // The stored P-states of table t, cut or extended to the stored size, each on its stored
    // hardware index (by position where the configuration holds none; checkStoredTables has
    // refused every other case). A P-state starts as a
    // copy of the table's P-state on its index, else of what its register holds (registers),
    // else of the one before it, so that the fields the configuration does not hold (a file from
    // before the current keys holds no currents) keep the values of their register. None when
    // there is nothing to store them in.
    std::vector<std::unique_ptr<CorePState>> readCustomTable(CorePStateTable* table, const CorePStateTable* registers,
                                                             int t, int boostStates)
    {
        std::vector<std::unique_ptr<CorePState>> loaded;
        if (t < 0)
            return loaded;
        // A place the file holds no P-state for, also one past its tables (a file saved on a
        // machine with fewer CPUs), leaves the CPU's table, and so its registers, as they are.
        if (PStatePageSupport::storedElementCount(CPU_SETTINGS, t) == 0) {
            logWarn << L"Stored P-state table " << t << L" holds no P-states; the table keeps its own" << std::flush;
            return loaded;
        }
        const unsigned n = PStatePageSupport::tableKey(t, ConfigKeys::SIZE).getValue<unsigned int>();
        if (n == 0 || table->pstates.empty()) {
            // A table without P-states would leave nothing to write or to show.
            logWarn << L"Stored P-state table " << t << L" holds no P-states; the table keeps its own" << std::flush;
            return loaded;
        }
        std::vector<int> indexes;
        PStatePageSupport::storedHardwareIndexes(t, n, registerLimit(), indexes);
        if (indexes.size() != n)
            return loaded;
        for (unsigned i = 0; i < n; ++i) {
            const int index = indexes[i];
            const CorePState* from = withIndex(table, index);
            // A P-state stored unread leaves its register as it is: the table keeps its own
            // P-state there, or holds none, and nothing is loaded into it.
            const bool unread = PStatePageSupport::storedUnread(t, static_cast<int>(i));
            if (unread && !from)
                continue;
            if (!from)
                from = withIndex(registers, index);
            if (!from)
                from = loaded.empty() ? table->pstates.front() : loaded.back().get();
            loaded.emplace_back(from->clone());
            PState& pstate = dynamic_cast<PState&>(*loaded.back());
            pstate.setHardwareIndex(index);
            pstate.setSoftwareIndex(Types::softwareIndex(index, boostStates));
            if (unread)
                continue;
            owner.loadPState(&pstate, CPU_SETTINGS, t, static_cast<int>(i));
            PStatePageSupport::loadFirmwareCapped(pstate, CPU_SETTINGS, t, static_cast<int>(i));
        }
        return loaded;
    }

    // The table's P-state on a hardware index, of the family's class; null when it has none.
    static const CorePState* withIndex(const CorePStateTable* table, int index)
    {
        if (table)
            for (const CorePState* pstate : table->pstates)
                if (pstate->hardwareIndex() == index && dynamic_cast<const PState*>(pstate))
                    return pstate;
        return nullptr;
    }

    static void replacePStates(CorePStateTable* table, std::vector<std::unique_ptr<CorePState>>& loaded)
    {
        table->source = CorePStateTable::Custom;
        if (loaded.empty())
            return;
        for (CorePState* pstate : table->pstates)
            delete pstate;
        table->pstates.clear();
        for (std::unique_ptr<CorePState>& pstate : loaded)
            table->pstates.push_back(pstate.release());
    }

    // The indexes a stored table may name: the registers, or any while no table is written to them.
    static int registerLimit()
    {
        return PStatePageSupport::indexLimit(!PStatePageSupport::topLevelBool(ConfigKeys::USE_COFVID), View::MAX_ROWS);
    }

    static constexpr const char* CPU_SETTINGS = ConfigKeys::CPU_SETTINGS;
    static constexpr const char* SYSTEM = ConfigKeys::SYSTEM;

    PStateConfigController& owner;
    SystemAccessor* accessor;
    CorePStateTable::CorePStateTableList* tables;
    std::map<const CPU*, Page> pages;
    QStackedWidget* stack;
    bool allowUnfusedValues;
    // A configuration load wrote its register snapshot and kept the tables' source: the tables
    // read again next hold what the registers hold, not what that source would put back.
    bool snapshotInForce;
};

#endif
