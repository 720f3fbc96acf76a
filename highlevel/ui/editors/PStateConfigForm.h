#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGFORM_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATECONFIGFORM_H

#include "app/Configuration.h"
#include "app/LogStream.h"
#include "highlevel/ui/editors/PStateConfigController.h"
#include "highlevel/ui/editors/PStatePageSupport.h"
#include "highlevel/ui/editors/PStateSourceNames.h"
#include "lowlevel/CPU.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePState.h"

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
// to the P-state registers. Not a QObject: the family's page (owner) holds it, owns the
// signals and slots and keeps its own stored fields (savePState, loadPState). A CPU's view is
// made when the CPU is first shown: a machine of many cores would otherwise fill five combo
// boxes per P-state per core before the window opens.
//
// Types names the family's view (View) and P-state (PState) and gives:
//   blankFields(PState&)                 the family's own fields of a blank P-state set to 0;
//   boostStates(accessor, table)         the boosted count that loaded P-states are indexed by;
//   softwareIndex(position, boostStates) the software index of a loaded P-state.
template <class Types>
class PStateConfigForm
{
public:
    using View = typename Types::View;
    using PState = typename Types::PState;

    PStateConfigForm(PStateConfigController& owner, SystemAccessor* accessor,
                     CorePStateTable::CorePStateTableList* tables)
        : owner(owner), accessor(accessor), tables(tables), stack(nullptr), allowUnfusedValues(false)
    {
    }

    PStateConfigForm(const PStateConfigForm&) = delete;
    PStateConfigForm& operator=(const PStateConfigForm&) = delete;

    // Notes one page per table and makes the first table's view, stores the blank keys and the
    // register snapshot, and shows the first CPU's view. The owner's slot onChange() hears
    // every view.
    void build()
    {
        stack = new QStackedWidget(&owner);
        QHBoxLayout* layout = new QHBoxLayout(&owner);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(stack);
        if (tables) {
            for (CorePStateTable* table : *tables)
                pages[PStatePageSupport::tableCPU(table)] = Page{table, nullptr};
            if (!tables->empty())
                viewOf(pages[PStatePageSupport::tableCPU(tables->front())]);
        }
        writeInitialKeys();
        saveSystemPStateTables();
        const CPUTopology::CPUs& cpus = accessor->topology()->cpus();
        if (!cpus.empty())
            onCPUSelected(cpus.front());
    }

    bool needsReload() const
    {
        using PStatePageSupport::topLevelBool;
        if (topLevelBool("useCOFVID") || topLevelBool("displayDisabledPStates") || !tables)
            return false;
        for (CorePStateTable* table : *tables)
            for (CorePState* pstate : table->pstates)
                if (!pstate->isEnabled())
                    return true;
        return false;
    }

    void onSave(CPUTopology::CPUs& cpus)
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
        std::vector<std::set<int>> before;
        for (const CorePStateTable* table : *tables)
            before.push_back(hardwareIndexes(table));
        for (std::size_t t = 0; t < tables->size(); ++t) {
            CorePStateTable* table = (*tables)[t];
            applyToTicked(shown, table, cpus);
            table->source = CorePStateTable::Custom;
            storeTable(static_cast<int>(t), table);
        }
        pointPagesAt(tables);
        if (!topLevelBool("useCOFVID")) {
            applyToHardware();
            for (std::size_t t = 0; t < tables->size(); ++t)
                disableRemovedRegisters(accessor, (*tables)[t], before[t], View::MAX_ROWS);
        }
        saveSystemPStateTables();
        emit owner.pstatesModified();
    }

    // A view not made yet shows its table afresh when it is made.
    void onCancel()
    {
        for (auto& entry : pages)
            if (entry.second.view)
                entry.second.view->reset();
    }

    void onPStatesUpdated(CorePStateTable::CorePStateTableList* pstates)
    {
        using namespace PStatePageSupport;
        tables = pstates;
        pointPagesAt(tables);
        if (!tables || tables->empty())
            return;
        CorePStateTable::Source source = tables->front()->source;
        if (source == CorePStateTable::Custom) {
            // The word "custom" alone would load tables that were never stored.
            for (std::size_t t = 0; t < tables->size(); ++t)
                storeTable(static_cast<int>(t), (*tables)[t]);
        } else {
            tableKey(0, "source").setValue<std::string>(sourceNameOf(source));
        }
        if ((source == CorePStateTable::Fused || source == CorePStateTable::Custom) && !topLevelBool("useCOFVID"))
            applyToHardware();
    }

    void onCPUSelected(const CPU* cpu)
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

    void onConfigLoaded()
    {
        restoreSystemPStateTables();
        std::string word = PStatePageSupport::tableKey(0, "source").getValue<std::string>();
        if (word == sourceNameOf(CorePStateTable::Custom)) {
            loadCustomTables();
            return;
        }
        // The tables keep the source the configuration names; "auto" leaves them as they are.
        CorePStateTable::Source source = CorePStateTable::Auto;
        if (PStatePageSupport::reloadSourceOf(word, source))
            emit owner.reloadPStates(source);
    }

    void allowUnfusedValuesToggled(bool allow)
    {
        allowUnfusedValues = allow;
        for (auto& entry : pages)
            if (entry.second.view)
                entry.second.view->setAllowUnfusedValues(allow);
    }

    void saveSystemPStateTables()
    {
        logDebug << L"Creating PStateTables for Saving PState Info" << std::flush;
        std::unique_ptr<CorePStateTable::CorePStateTableList> list(
            PStatePageSupport::hardwareTables(accessor, "snapshot not stored"));
        if (!list)
            return;
        for (std::size_t t = 0; t < list->size(); ++t)
            for (std::size_t p = 0; p < (*list)[t]->pstates.size(); ++p)
                owner.savePState((*list)[t]->pstates[p], SYSTEM, static_cast<int>(t), static_cast<int>(p));
    }

    void restoreSystemPStateTables()
    {
        using namespace PStatePageSupport;
        logDebug << L"Loading System PStateTables from config" << std::flush;
        std::unique_ptr<CorePStateTable::CorePStateTableList> list(hardwareTables(accessor, "snapshot not written"));
        if (!list)
            return;
        for (std::size_t t = 0; t < list->size(); ++t) {
            CorePStateTable* table = (*list)[t];
            for (std::size_t p = 0; p < table->pstates.size(); ++p)
                owner.loadPState(table->pstates[p], SYSTEM, static_cast<int>(t), static_cast<int>(p));
            warnUnlessWritten(table->writeToHardware(CorePStateTable::Msr), table, "Writing the stored snapshot");
        }
    }

    // Writes every table to the P-state registers; a failing table stops at its first failing
    // register and the next tables are still written. Each table's write sets PstateMaxVal
    // itself; a refused one leaves it as it was.
    void applyToHardware()
    {
        if (!tables)
            return;
        for (CorePStateTable* table : *tables)
            PStatePageSupport::warnUnlessWritten(table->writeToHardware(CorePStateTable::Msr), table,
                                                 "Writing the P-state registers");
    }

private:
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
            entry.second.table = list ? list->tableForCPU(entry.first) : nullptr;
            if (entry.second.view)
                entry.second.view->setTable(entry.second.table);
        }
    }

    void storeTable(int t, const CorePStateTable* table)
    {
        using PStatePageSupport::tableKey;
        tableKey(t, "source").setValue<std::string>(sourceNameOf(CorePStateTable::Custom));
        tableKey(t, "size").setValue<unsigned int>(static_cast<unsigned>(table->pstates.size()));
        for (std::size_t p = 0; p < table->pstates.size(); ++p)
            owner.savePState(table->pstates[p], CPU_SETTINGS, t, static_cast<int>(p));
    }

    // The first typed write of a key fixes its type, so that a file holding custom tables loads.
    void writeInitialKeys()
    {
        using PStatePageSupport::tableKey;
        tableKey(0, "source").setValue<std::string>(sourceNameOf(CorePStateTable::Auto));
        tableKey(0, "size").setValue<unsigned int>(1);
        std::unique_ptr<PState> blank;
        if (tables && !tables->empty() && !tables->front()->pstates.empty())
            blank.reset(dynamic_cast<PState*>(tables->front()->pstates.front()->clone()));
        if (!blank && !accessor->topology()->cpus().empty())
            blank.reset(new PState(*accessor, accessor->topology()->cpus().front()));
        if (!blank)
            return;
        blank->setEnabled(false);
        blank->setVid(0);
        Types::blankFields(*blank);
        owner.savePState(blank.get(), CPU_SETTINGS, 0, 0);
    }

    // Every stored table is read before any table changes: a missing key fails the load and
    // leaves every table as it was.
    void loadCustomTables()
    {
        if (tables) {
            std::vector<std::vector<std::unique_ptr<CorePState>>> loaded;
            for (std::size_t t = 0; t < tables->size(); ++t)
                loaded.push_back(readCustomTable((*tables)[t], static_cast<int>(t),
                                                 Types::boostStates(accessor, (*tables)[t])));
            for (std::size_t t = 0; t < tables->size(); ++t)
                replacePStates((*tables)[t], loaded[t]);
        }
        onPStatesUpdated(tables);
        emit owner.pstatesModified();
    }

    // The stored P-states of table t, cut or extended to the stored size (an added P-state
    // starts as a copy of the one before it); none when there is nothing to store them in.
    std::vector<std::unique_ptr<CorePState>> readCustomTable(CorePStateTable* table, int t, int boostStates)
    {
        std::vector<std::unique_ptr<CorePState>> loaded;
        const unsigned n = PStatePageSupport::tableKey(t, "size").getValue<unsigned int>();
        if (n == 0 || table->pstates.empty()) {
            // A table without P-states would leave nothing to write or to show.
            logWarn << L"Stored P-state table " << t << L" holds no P-states; the table keeps its own" << std::flush;
            return loaded;
        }
        for (unsigned i = 0; i < n; ++i) {
            const CorePState* from = i < table->pstates.size() ? table->pstates[i] : loaded.back().get();
            loaded.emplace_back(from->clone());
            PState& pstate = dynamic_cast<PState&>(*loaded.back());
            pstate.setHardwareIndex(static_cast<int>(i));
            pstate.setSoftwareIndex(Types::softwareIndex(static_cast<int>(i), boostStates));
            owner.loadPState(&pstate, CPU_SETTINGS, t, static_cast<int>(i));
        }
        return loaded;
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

    static constexpr const char* CPU_SETTINGS = "cpuSettings";
    static constexpr const char* SYSTEM = "System";

    PStateConfigController& owner;
    SystemAccessor* accessor;
    CorePStateTable::CorePStateTableList* tables;
    std::map<const CPU*, Page> pages;
    QStackedWidget* stack;
    bool allowUnfusedValues;
};

#endif
