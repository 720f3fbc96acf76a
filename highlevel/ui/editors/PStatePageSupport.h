#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEPAGESUPPORT_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_PSTATEPAGESUPPORT_H

#include "lowlevel/CPUTopology.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "pstates/CorePStateTableAppliesToCore.h"

#include <QString>
#include <QTableWidget>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class Configuration;
class CorePState;
class CPU;
class QComboBox;
class QTableWidgetItem;
class QWidget;
class SystemAccessor;

// What every family's P-state page, edit view and row share. Plain functions and templates:
// the pages, views and rows of the families have no common base beyond QWidget and QObject.
namespace PStatePageSupport
{
// The key <root>/pstateTable[t]/pstate[p]/<field>, cursor on it.
Configuration& pstateKey(const std::string& root, int table, int pstate, const std::string& field);
// cpuSettings/pstateTable[t]/<field>, cursor on it.
Configuration& tableKey(int table, const std::string& field);
// A bool at the top of the configuration tree; false while it has no value.
bool topLevelBool(const std::string& name);

// Reads an unsigned key into field; true. A value wider than bits is never cut nor skipped: it
// throws ConfigException naming the key and what the field holds, which refuses the whole
// load (the load check reads every stored P-state this way before the first write).
bool loadCode(const std::string& root, int table, int pstate, const std::string& key, unsigned bits,
              uint8_t& field);

// As loadCode, for a key that a file from before it lacks: false, with field as it was, while
// the key holds no value.
bool loadStoredCode(const std::string& root, int table, int pstate, const std::string& key, unsigned bits,
                    uint8_t& field);
// The current fields (IddValue, IddDiv) of a stored P-state. A Save moves them with their row to
// another register, so a file holds them beside the codes and a load puts them back; a file from
// before them holds none, and the fields keep what they hold. Read as loadStoredCode reads.
void storeCurrentCodes(const std::string& root, int table, int pstate, uint8_t iddValue, uint8_t iddDiv);
void loadCurrentCodes(const std::string& root, int table, int pstate, uint8_t& iddValue, uint8_t& iddDiv);
// The same for a family's P-state, which has iddValue and iddDiv with their setters.
template <class PState>
void storeCurrents(const PState& pstate, const std::string& root, int table, int pstateIndex)
{
    storeCurrentCodes(root, table, pstateIndex, pstate.iddValue(), pstate.iddDiv());
}
template <class PState>
void loadCurrents(PState& pstate, const std::string& root, int table, int pstateIndex)
{
    uint8_t value = pstate.iddValue();
    uint8_t div = pstate.iddDiv();
    loadCurrentCodes(root, table, pstateIndex, value, div);
    pstate.setIddValue(value);
    pstate.setIddDiv(div);
}

// The boosted P-state count of node 0 from the family's boost model; 0 without one.
int boostStateCount(SystemAccessor* accessor);
// False when node 0's boosted count (D18F4x15C) could not be read.
bool boostStateCountRead(SystemAccessor* accessor);

// The hardware tables as they are (MSRs, strict, disabled P-states included); null, with one
// warning naming the purpose, when no list could be built. Owned by the caller.
CorePStateTable::CorePStateTableList* hardwareTables(SystemAccessor* accessor, const char* purpose);

// The CPU the table was built for, also when it holds no P-state; null for no table.
const CPU* tableCPU(const CorePStateTable* table);
// The table a CPU's view shows: the one holding the CPU's P-states, else the one built for the
// CPU, which holds none (none of its registers could be read); null when the list has neither.
CorePStateTable* tableShownFor(const CorePStateTable::CorePStateTableList* tables, const CPU* cpu);
// Before a save applies the shown rows: one warning for each ticked CPU with P-state control
// that no table holds a P-state of. Its registers could not be read, so nothing is written to
// them blind: it keeps them as they are.
void warnUnreadCPUs(SystemAccessor* accessor, const CorePStateTable::CorePStateTableList& tables,
                    const CPUTopology::CPUs& cpus);

// Logs one warning naming the table's CPU when a write it ignores failed.
void warnUnlessWritten(bool written, const CorePStateTable* table, const char* what);
// Writes the tables of a save or a load and then each node's PstateMaxVal once
// (CorePStateTableWriter); one warning, naming what was written, per table that failed. Then a
// core left on a register now disabled or above PstateMaxVal is sent on to the next slower one
// it may select (StartupPStates::moveOffUnselectable).
// Whether each table was written, in list order; none for no list.
std::vector<bool> writeTables(const CorePStateTable::CorePStateTableList* tables, const char* what);
// The same for tables loaded from a source that the registers take (the fused values): every
// P-state register beyond a table goes back to what it held at start-up
// (CorePStateTableWriter::writeLoaded).
std::vector<bool> writeLoadedTables(const CorePStateTable::CorePStateTableList* tables, const char* what);

// Code combos: "0x%02X" items min..max; the item equal to current is chosen, none when current
// lies outside (the combo then shows nothing).
QString codeText(unsigned code);
// With a step, the items are min, min + step, ... up to max.
void fillCodeCombo(QComboBox* combo, unsigned min, unsigned max, unsigned current, unsigned step = 1);
// The number a combo item shows, base by its prefix ("0x" hexadecimal).
unsigned codeOf(const QString& text);

// Code columns first..last at least minWidth wide, wider where a combo would not show its
// whole code.
void fitCodeColumns(QTableWidget* table, int first, int last, int minWidth);

// Read-only cells: selectable and enabled, not editable.
QTableWidgetItem* readOnlyItem(const QString& text);
QString frequencyText(uint32_t mhz);
QString voltageText(double volts);
// "PState " followed by the P-state's name.
QString rowName(const CorePState& pstate);

// "PState %d" with a position or P-state index (the row names of Taly and Brix).
QString indexedRowName(int index);
// Insert lists kept entry by entry (Taly, Brix) instead of being refilled: Add puts the name
// of the next row before "Bottom", so the current entry stays where the user left it; after a
// delete, the names beyond the remaining rows go.
void insertPointAdded(QComboBox* insertPoint, int rowsBefore);
void trimInsertPoints(QComboBox* insertPoint, int rows);

// Families without a stored size (Taly, Brix): the P-state count of stored table t is the
// number of elements of its "pstate" array (at least 1: walking to a key gives it one).
unsigned storedPStateCount(int table);
// Lets only a loaded file give the stored tables their "pstate" elements, so that a file
// holding fewer P-states (or fewer tables) than an earlier Save loads none of that Save's; and
// their source word, so that the word of an earlier Save or load (say "custom") never makes a
// file without one load the placeholder table it holds.
void storedPStatesFromFilesOnly();
// The source word of the first stored table, read beside the tree's cursor; "auto" where the
// loaded file gives none.
std::string storedSourceWord();
// Reads every stored P-state key of tables 0 .. count - 1 ("Enable" when withEnable, and the
// unsigned fields), so that a missing key fails a load before any table changes (as dryRead
// does). A P-state marked unread holds no fields and is passed over. With bitsOf, a field is
// read as loadCode reads it, in bitsOf(table, field) bits: a value wider refuses the load too.
void readStoredKeys(std::size_t count, bool withEnable, const std::vector<std::string>& fields,
                    const std::function<unsigned(int, const std::string&)>& bitsOf = {});
// Reads the current fields of those stored P-states (loadCurrentCodes), so that one wider than
// its field refuses a load before any table changes.
void readStoredCurrents(std::size_t count);
// The checks a load makes before any page takes it. Each throws ConfigException whose text
// names what is wrong. More stored tables under <root> than the machine has CPUs:
void checkStoredTableCount(SystemAccessor* accessor, const std::string& root);
// The stored size of cpuSettings/pstateTable[t]: it must be there, count exactly the P-states
// the file stores for the table, and no more than registers.
unsigned checkedStoredSize(int table, int registers);
// The register snapshot System/pstateTable[t] holds one P-state per register it read: more
// than registers would be passed over when it is written back.
void checkSnapshotCount(int table, unsigned count, int registers);
// Runs read, a page's own read of stored P-state p of <root>/pstateTable[t]: a key it finds
// without a value refuses the load, naming the CPU, the P-state and the key.
void dryRead(const std::string& root, int table, int pstate, const std::function<void()>& read);
// Empties the array cpuSettings/pstateTable before a Save writes it again.
void clearStoredTables();
// The source a stored word asks to reload from: false for "auto", "custom" and a word that
// names no source; such a word (not "auto" nor "custom") gets a warning, as it is not loaded.
bool reloadSourceOf(const std::string& word, CorePStateTable::Source& source);

// The table-widget rows that hold a selected item, ascending, each once.
std::set<int> selectedRows(QTableWidget* table);
// The refusals of a view's Add and Delete.
void warnRowLimit(QWidget* parent);
void warnLastRow(QWidget* parent);

// Delete on a view: takes the selected rows out of the table and out of `rows` (deleting
// them); the last row may not go. The other rows keep their indexes, so each stays on its own
// register. False when nothing changed.
template <class Row>
bool removeSelectedRows(QWidget* parent, QTableWidget* table, std::vector<Row*>& rows)
{
    std::set<int> selected = selectedRows(table);
    if (selected.empty())
        return false;
    if (selected.size() >= rows.size()) {
        warnLastRow(parent);
        return false;
    }
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const int row = *it;
        if (row < 0 || row >= static_cast<int>(rows.size()))
            continue;
        table->removeRow(row);
        delete rows[static_cast<std::size_t>(row)];
        rows.erase(rows.begin() + row);
    }
    return true;
}

// Add on a view: the hardware indexes of a new row put at pos and of the rows below it that
// make room, in row order from pos (the new row first). The new row takes the index after the
// row above it (0 at the top); a row below that would not stand above the one before it moves
// down one index, as far as the first free index. No row above pos changes, so the rows stay
// in ascending hardware index. An index whose register could not be read (unread, see
// unreadRegisters) is never free: the other CPUs keep their P-state there, which the user never
// saw, so every row passes over it.
template <class Row>
std::vector<int> indexesForNewRow(const std::vector<Row*>& rows, std::size_t pos, const std::set<int>& unread)
{
    const auto freeFrom = [&unread](int index) {
        while (unread.count(index))
            ++index;
        return index;
    };
    std::vector<int> indexes{freeFrom(pos == 0 ? 0 : rows[pos - 1]->pstate()->hardwareIndex() + 1)};
    for (std::size_t i = pos; i < rows.size() && rows[i]->pstate()->hardwareIndex() <= indexes.back(); ++i)
        indexes.push_back(freeFrom(indexes.back() + 1));
    return indexes;
}
// Puts the indexes of indexesForNewRow on the rows from pos, the new row now at pos.
template <class Row>
void numberNewRow(std::vector<Row*>& rows, std::size_t pos, const std::vector<int>& indexes)
{
    for (std::size_t k = 0; k < indexes.size() && pos + k < rows.size(); ++k)
        rows[pos + k]->setIndex(indexes[k]);
}
// The refusal of an Add that would need an index past the last P-state register.
void warnNoFreeRegister(QWidget* parent);

// Whether the rows no longer show the table: another count, or a row whose fields differ
// (as same compares them) from the table's P-state at its place.
template <class PState, class Row, class Same>
bool rowsDifferFrom(const std::vector<Row*>& rows, const CorePStateTable& table, Same same)
{
    if (table.pstates.size() != rows.size())
        return true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PState* other = dynamic_cast<const PState*>(table.pstates[i]);
        if (!other || !same(*rows[i]->pstate(), *other))
            return true;
    }
    return false;
}

// Whether two rows hold one hardware index; a save of such rows is refused.
template <class Row>
bool rowsShareAnIndex(const std::vector<Row*>& rows)
{
    std::set<int> seen;
    for (const Row* row : rows)
        if (!seen.insert(row->pstate()->hardwareIndex()).second)
            return true;
    return false;
}
void warnSharedIndex(QWidget* parent);
// True, after the "Cannot save PStates" box that says why, when a table does not know its
// number of boosted P-states (D18F4x15C could not be read): no register is written by a
// software number that counts from it.
bool refusesUnreadBoostedCount(QWidget* parent, const CorePStateTable::CorePStateTableList& tables);

// Types the key that holds a stored P-state's hardware index (ConfigKeys::HW_INDEX), leaving it
// no value, and lets only a loaded file give it values: an index kept from an earlier Save would
// put the P-states of a file without indexes on that Save's registers instead of by position.
// The unread mark (ConfigKeys::UNREAD) is typed and left to loaded files alike: a mark kept from
// an earlier Save would leave a register of the file's table as it is.
void writeInitialHardwareIndex();
// How stored table t places its P-states 0 .. count - 1 on the family's registers (register
// count), with the indexes it gives them: ByIndex when every P-state has a stored index, each
// below registers, and they ascend; ByPosition (0 .. count - 1) when none has one (a file from
// before the key) and count is no more than registers. A shared index, or any other mix (an
// index missing or empty for some P-states, past the last register, descending, more P-states
// without one than registers), refuses the load (logged, no indexes).
enum class StoredIndexes
{
    ByIndex,
    ByPosition,
    Shared,
    Unloadable
};
// refusal, when given, takes the reason of a refusal (null for none).
StoredIndexes storedHardwareIndexes(int table, unsigned count, int registers, std::vector<int>& indexes,
                                    const char** refusal = nullptr);
// For the check of a load: throws ConfigException naming the table and the reason when its
// stored indexes are unloadable; two P-states on one register are left to their own box.
void checkStoredIndexes(int table, unsigned count, int registers);
// The register snapshot's indexes are held to the same rules: each below registers, unique and
// ascending, or none at all (a snapshot stored before the key goes by position); anything else
// throws ConfigException naming the snapshot's table, as the snapshot writes its P-states back.
void checkSnapshotIndexes(int table, unsigned count, int registers);
// The limit of stored indexes: registers where the page writes the tables to them, else any
// index a P-state can hold (rows beyond the registers are allowed there).
int indexLimit(bool writesRegisters, int registers);
// Whether a load may go on with indexes of that kind.
bool loadable(StoredIndexes kind);
// The box of a load refused for its stored indexes: the warning of two P-states on one
// register, or the configuration error box.
void refuseStoredIndexes(QWidget* parent, StoredIndexes kind);
// The stored value of an unsigned key; false, reading nothing, while it has none.
bool storedUnsigned(Configuration& key, unsigned& value);

// Stored tables, and the snapshot under "System", keep one place per CPU, its position in the
// topology (matched by APIC ID): a CPU without a table leaves its place empty, so that no
// other CPU's table moves into it. -1 for a CPU the topology lacks.
int tablePlace(SystemAccessor* accessor, const CPU* cpu);
// Each stored table, and each table of the snapshot, names the CPU it was saved for (its APIC
// ID), so that a CPU missing from the saving run, or from this one, moves no table onto another
// CPU. Stores the name of table t under <root> (the key is typed and left to loaded files as
// writeInitialHardwareIndex does).
void storeTableCPU(const std::string& root, int table, const CPU* cpu);
// Types the name under cpuSettings and System and leaves it to loaded files, giving no table a
// name: a name kept from an earlier Save would place the tables of a file without names.
void writeInitialTableCPU();
// The number of tables stored under <root>, walking to none.
unsigned storedTableCount(const std::string& root);
// The stored table a CPU takes under <root>: the one that names the CPU where the tables name
// theirs, else (a file from before the names) the one at position, the CPU's place as the saving
// run numbered it (tablePlace). -1 for none: the CPU keeps its own table.
int storedTablePlace(const std::string& root, const CPU* cpu, int position);
// For the check of a load: where the tables under <root> name their CPUs, each table holding
// P-states names one, of this run, and no other table names it; anything else throws
// ConfigException naming the table and why.
void checkStoredTableCPUs(SystemAccessor* accessor, const std::string& root);
// The number of P-states stored under <root>/pstateTable[t], walking to none of them: 0 when
// the place is empty or lies past the stored tables.
unsigned storedElementCount(const std::string& root, int table);
// Families without a stored size: the P-state count of stored table t, walking to none of it:
// 0 for an empty place and for a table the file does not hold, whose CPU keeps its own table.
// (A walk would give the missing table a P-state without keys, which a check then reads: the
// verdict on one file would hang on what was opened before.)
unsigned storedPStatesAt(int table);
// Whether a stored P-state (under <root>, the tables or the snapshot) is one the firmware capped
// at start-up (CorePState::firmwareCapped): its store beside the P-state's fields, and its load
// into the P-state, which keeps its own mark when the file holds none (a file from before the
// key, where the P-state a register holds now tells).
void storeFirmwareCapped(const CorePState& pstate, const std::string& root, int table, int pstateIndex);
void loadFirmwareCapped(CorePState& pstate, const std::string& root, int table, int pstateIndex);
// Stores a P-state's hardware index beside its fields under <root> (the key is typed and left
// to loaded files as writeInitialHardwareIndex does).
void storeHardwareIndex(const std::string& root, int table, int pstate, int index);

// The places of a stored table, in ascending hardware index: each P-state of the table, and
// each register the table could not read (unreadRegisters), which has no P-state (null). A
// register that could not be read is no P-state the user deleted: the file keeps its place.
struct StoredPlace
{
    int index;
    CorePState* pstate;
};
std::vector<StoredPlace> storedPlaces(const CorePStateTable* table);
// Stores cpuSettings/pstateTable[t]/pstate[p] as the place of a register that could not be
// read: its hardware index and the unread mark, no field (the element holds none before).
// Another version, which does not know the mark, refuses such a file rather than loading it.
void storeUnreadPlace(int table, int pstate, int index);
// Empties cpuSettings/pstateTable[t]/pstate before a Save writes the table again, so that no
// place keeps a field or a mark of an earlier Save.
void clearStoredPStates(int table);
// Whether stored P-state p of table t is marked unread: a load leaves its register as it is.
bool storedUnread(int table, int pstate);
// The stored P-states of <root>/pstateTable[t] by the hardware index each names: the position
// of the first one on each index. Empty when none names one (stored before the key).
std::map<int, int> storedPositionsByIndex(const std::string& root, int table);
// Whether two of the indexes are one.
bool sharesAnIndex(const std::vector<int>& indexes);
// The refusal of a load in which two P-states name one register.
void warnSharedStoredIndex(QWidget* parent);

// The hardware indexes a table's P-states hold.
std::set<int> hardwareIndexes(const CorePStateTable* table);
// After a save wrote the tables (written[t]): clears PstateEn, and nothing else, of each
// register below registers that table t held before (before[t]) and holds no more, so that a
// deleted P-state does not come back from the registers. One warning per register that failed.
// The nodes of the registers it disabled then get their PstateMaxVal again, and a core left on
// such a register is sent on as writeTables sends it. False when a register could not be read
// or written.
bool disableRemovedRegisters(SystemAccessor* accessor, const CorePStateTable::CorePStateTableList& tables,
                             const std::vector<bool>& written, const std::vector<std::set<int>>& before, int registers);
// After a save wrote the tables and disabled the removed registers (removedDisabled): the
// warning box when a P-state register could not be written, as the registers then do not
// hold what was saved. A table refused before its first write wrote nothing and says so in
// the log.
void warnUnlessSaved(QWidget* parent, const CorePStateTable::CorePStateTableList& tables, bool removedDisabled);

// Page flows over a family's views (map from CPU to view, the views' table protocol).
template <class View>
int countModified(View* shown, const CorePStateTable::CorePStateTableList& tables, const CPUTopology::CPUs& cpus)
{
    int count = 0;
    for (CorePStateTable* table : tables)
        for (const CPU* cpu : cpus)
            if (CorePStateTableAppliesToCore(cpu)(table) && shown->isModified(table))
                ++count;
    return count;
}

// The P-state registers that could not be read as the table was built and that it holds no
// row of: a row missing for that reason is no row the user deleted.
std::set<int> unreadRegisters(const CorePStateTable* table);
// After a save applied the shown table to the ticked CPUs: one warning for each register the
// shown table could not read (and still holds no row of), which the other CPUs kept.
void warnUnreadKept(const CorePStateTable* shown);
// The table's P-states on the given hardware indexes, taken out of it (the caller owns them).
std::vector<CorePState*> takePStates(CorePStateTable* table, const std::set<int>& indexes);
// Puts taken P-states back in ascending hardware index, each unless the table now holds its
// index (then it is deleted).
void putBackPStates(CorePStateTable* table, const std::vector<CorePState*>& taken);

// The shown view's rows onto a ticked CPU's table. The table keeps its P-states on the
// registers the shown table could not read (unreadOnShown): the shown rows say nothing of
// them. Brix reads no P-state registers and passes none.
template <class View>
void applyToTicked(View* shown, CorePStateTable* table, const CPUTopology::CPUs& cpus,
                   const std::set<int>& unreadOnShown = {})
{
    for (const CPU* cpu : cpus)
        if (CorePStateTableAppliesToCore(cpu)(table)) {
            const std::vector<CorePState*> kept = takePStates(table, unreadOnShown);
            shown->applyTo(table);
            putBackPStates(table, kept);
        }
}

template <class View>
void pointViewsAt(const std::map<const CPU*, View*>& views, const CorePStateTable::CorePStateTableList* tables)
{
    for (const auto& entry : views)
        entry.second->setTable(tableShownFor(tables, entry.first));
}

// A view of the table shown for the CPU (tableShownFor). A view is made from a table: without
// one for the CPU it is made from the list's first and then emptied, so that the CPU shows no
// other CPU's rows. Null when the list holds no table at all.
template <class View>
View* makeView(SystemAccessor* accessor, const CorePStateTable::CorePStateTableList* tables, const CPU* cpu,
               bool allowUnfusedValues, QWidget* parent)
{
    if (!tables || tables->empty())
        return nullptr;
    CorePStateTable* table = tableShownFor(tables, cpu);
    View* view = new View(accessor, table ? table : tables->front(), allowUnfusedValues, parent);
    if (!table)
        view->setTable(nullptr);
    return view;
}

template <class View>
void resetViews(const std::map<const CPU*, View*>& views)
{
    for (const auto& entry : views)
        entry.second->reset();
}

template <class View>
void setAllowUnfused(const std::map<const CPU*, View*>& views, bool allow)
{
    for (const auto& entry : views)
        entry.second->setAllowUnfusedValues(allow);
}
} // namespace PStatePageSupport

#endif
