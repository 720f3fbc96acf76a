/*
 * Stands between the P-state editor pages, the stored configuration and the P-state registers.
 * Stored tables are counted, matched to CPUs by APIC ID or position, and tried out by dry reads
 * that change no table. On the way to the registers, writeTables gives one flag per table,
 * disableRemovedRegisters takes these flags with the index sets from before the edit, and
 * warnUnlessSaved reports the outcome. The configuration is one shared instance with a cursor that
 * each chain of child and index calls moves, so code that swallows or rewords a failed read first
 * calls size() to bring it back to the root.
 */
#include "highlevel/ui/editors/PStatePageSupport.h"

#include "app/ConfigKeys.h"
#include "app/ConfigException.h"
#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "app/LogStream.h"
#include "app/ValueIterator.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsParams.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStateSourceNames.h"
#include "lowlevel/CPU.h"
#include "lowlevel/MSR.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTableBase.h"
#include "pstates/CorePStateTableWriter.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/PStateControl.h"
#include "pstates/PStateStartupRecord.h"
#include "pstates/UnreadBoostedCount.h"
#include "transition/StartupPStates.h"

#include <QComboBox>
#include <QTableWidget>
#include <QTableWidgetItem>

#include <algorithm>
#include <cctype>
#include <map>

namespace PStatePageSupport
{
// Walks the shared cursor to <root>/pstateTable[table]/pstate[pstate]/<field>. Walking can create
// an empty key on the way, so code that only asks whether a key exists goes through iterators
// instead. Neither number is checked; a negative one would turn into a huge index.
Configuration& pstateKey(const std::string& root, int table, int pstate, const std::string& field)
{
    return Configuration::instance()
        .child(root)
        .child(ConfigKeys::PSTATE_TABLE)
        .index(static_cast<unsigned>(table))
        .child(ConfigKeys::PSTATE)
        .index(static_cast<unsigned>(pstate))
        .child(field);
}

// Like pstateKey, but for a key of the table itself, and under the CPU settings alone, not the
// snapshot's root.
Configuration& tableKey(int table, const std::string& field)
{
    return Configuration::instance()
        .child(ConfigKeys::CPU_SETTINGS)
        .child(ConfigKeys::PSTATE_TABLE)
        .index(static_cast<unsigned>(table))
        .child(field);
}

// A key that is absent, holds no value or cannot be read as bool counts as false; the caller can't
// tell these from a stored false.
bool topLevelBool(const std::string& name)
{
    Configuration& key = Configuration::instance().child(name);
    try {
        return key.getValue<bool>();
    } catch (const std::exception&) {
        // A failed read leaves the cursor on the key, where the next chain would start;
        // counting puts it back on the root.
        Configuration::instance().size();
        return false;
    }
}

namespace {
// The stored value of a register field of `bits` bits; a wider one throws ConfigException naming
// the key and what the field holds.
uint8_t fieldCode(const std::string& root, int table, int pstate, const std::string& key, unsigned bits,
                  unsigned value)
{
    // Any bit left above the field means the value does not fit. With 2 bits, 3 >> 2 is 0 and
    // passes, while 4 >> 2 is 1 and is refused with 3 named as the largest value. Without this
    // check the cast below would cut 0x101 down to 0x01. bits must be at most 8 for the cast to
    // keep the whole value.
    if (value >> bits) {
        // The cursor goes back to the root for whoever reads on.
        Configuration::instance().size();
        throw ConfigException::tooWide(root + "/" + ConfigKeys::PSTATE_TABLE + "[" + std::to_string(table) + "]/"
                                           + ConfigKeys::PSTATE + "[" + std::to_string(pstate) + "]/" + key,
                                       value, (1ull << bits) - 1);
    }
    return static_cast<uint8_t>(value);
}

// Widths of the current fields, [39:32] and [41:40] of every family's P-state register.
constexpr unsigned IDDVALUE_BITS = 8;
constexpr unsigned IDDDIV_BITS = 2;
} // namespace

// For a key that must be there: the exception of a missing value goes to the caller, as does that
// of a value too wide, and field is then unchanged. The result is true whenever the call returns;
// it has the same signature as loadStoredCode, for which a missing value is no error.
bool loadCode(const std::string& root, int table, int pstate, const std::string& key, unsigned bits,
              uint8_t& field)
{
    field = fieldCode(root, table, pstate, key, bits, pstateKey(root, table, pstate, key).getValue<unsigned int>());
    return true;
}

// For a key that may be missing: false leaves field as the caller set it. A value that is there
// but too wide still throws, so a damaged entry is not taken for an absent one.
bool loadStoredCode(const std::string& root, int table, int pstate, const std::string& key, unsigned bits,
                    uint8_t& field)
{
    unsigned value = 0;
    if (!storedUnsigned(pstateKey(root, table, pstate, key), value))
        return false;
    field = fieldCode(root, table, pstate, key, bits, value);
    return true;
}

void storeCurrentCodes(const std::string& root, int table, int pstate, uint8_t iddValue, uint8_t iddDiv)
{
    pstateKey(root, table, pstate, ConfigKeys::IDD_VALUE).setValue<unsigned int>(iddValue);
    pstateKey(root, table, pstate, ConfigKeys::IDD_DIV).setValue<unsigned int>(iddDiv);
}

// The results of both loads are dropped on purpose: a configuration without current fields keeps
// the codes the caller passed in. The two are loaded one after the other, so when iddDiv throws
// for its width, iddValue may already hold the stored code.
void loadCurrentCodes(const std::string& root, int table, int pstate, uint8_t& iddValue, uint8_t& iddDiv)
{
    loadStoredCode(root, table, pstate, ConfigKeys::IDD_VALUE, IDDVALUE_BITS, iddValue);
    loadStoredCode(root, table, pstate, ConfigKeys::IDD_DIV, IDDDIV_BITS, iddDiv);
}

// 0 stands both for a CPU family without boost settings and for a count of zero;
// boostStateCountRead tells whether the count can be relied on.
int boostStateCount(SystemAccessor* accessor)
{
    CPUBoostSettingsParams params{accessor};
    CPUBoostSettings* boost = FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(*accessor, params);
    return boost ? static_cast<int>(boost->numBoostStates(0)) : 0;
}

// Without boost settings there is no count that could fail to be read, so the answer is true and
// the 0 of boostStateCount holds.
bool boostStateCountRead(SystemAccessor* accessor)
{
    CPUBoostSettingsParams params{accessor};
    CPUBoostSettings* boost = FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(*accessor, params);
    return !boost || boost->numBoostStatesRead(0);
}

// Asks the factory for the list that reads the registers of this system. A null list is logged and
// still returned, so callers have to check for it; purpose ends the log line and should say what
// is not done as a result.
CorePStateTable::CorePStateTableList* hardwareTables(SystemAccessor* accessor, const char* purpose)
{
    CorePStateTableListFactoryParam param(accessor, CorePStateTable::Msr, true, true);
    CorePStateTable::CorePStateTableList* list =
        FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(*accessor,
                                                                                                       param);
    if (!list)
        logWarn << L"No P-state tables could be read from the registers: " << purpose << std::flush;
    return list;
}

const CPU* tableCPU(const CorePStateTable* table)
{
    return table ? table->cpu() : nullptr;
}

// The list is first asked for the CPU object itself. Failing that, the APIC ID decides, which
// finds the table when cpu is another object for the same core than the one the table holds. Null
// means that no table stands for this CPU.
CorePStateTable* tableShownFor(const CorePStateTable::CorePStateTableList* tables, const CPU* cpu)
{
    if (!tables || !cpu)
        return nullptr;
    if (CorePStateTable* table = tables->tableForCPU(cpu))
        return table;
    for (CorePStateTable* table : *tables)
        if (table && table->cpu() && table->cpu()->apicId == cpu->apicId)
            return table;
    return nullptr;
}

// Warns only for CPUs whose P-states are supported and that still have no table in the list; for
// an unsupported CPU a missing table is expected and would only fill the log.
void warnUnreadCPUs(SystemAccessor* accessor, const CorePStateTable::CorePStateTableList& tables,
                    const CPUTopology::CPUs& cpus)
{
    for (const CPU* cpu : cpus)
        if (cpu && !tables.tableForCPU(cpu) && PStateControl::isSupported(*accessor, cpu))
            logWarn << L"The P-state registers of CPU " << cpu->apicId
                    << L" could not be read; nothing is written to them, they stay as they are" << std::flush;
}

void warnUnlessWritten(bool written, const CorePStateTable* table, const char* what)
{
    if (written)
        return;
    const CPU* cpu = tableCPU(table);
    // -1 stands in the log for a table that is null or has no CPU, so the failure is logged even
    // then.
    logWarn << what << L" failed for the P-state table of CPU " << (cpu ? cpu->apicId : -1) << std::flush;
}

namespace {
constexpr uint32_t FIRST_PSTATE_REGISTER = 0xC0010064u;

// After a write of the P-state registers and PstateMaxVal: a core the write left on a register
// it may no longer select (disabled, or above PstateMaxVal) is sent to the next slower one it
// may (StartupPStates). The registers are the family's, as its tables know them.
void moveCoresOffUnselectable(const CorePStateTable::CorePStateTableList& tables)
{
    for (const CorePStateTable* table : tables) {
        // Only a CorePStateTableBase knows its register count and accessor. The first such table
        // supplies both and the function returns after it, so a write is followed by at most one
        // pass over the registers, not one per table.
        const CorePStateTableBase* base = dynamic_cast<const CorePStateTableBase*>(table);
        if (!base)
            continue;
        // The last register is included in the range: with 5 registers it is 0xC0010064 + 5 - 1 =
        // 0xC0010068.
        const uint32_t last = FIRST_PSTATE_REGISTER + static_cast<uint32_t>(base->registerCount()) - 1;
        StartupPStates(const_cast<SystemAccessor*>(&base->accessor())).moveOffUnselectable(FIRST_PSTATE_REGISTER, last);
        return;
    }
}

// Every write of tables ends the same way: each failed table logged, and no core left on a
// register the write made unselectable.
std::vector<bool> writtenWith(const CorePStateTable::CorePStateTableList* tables, const char* what,
                              std::vector<bool> (*write)(const std::vector<CorePStateTable*>&))
{
    if (!tables)
        return {};
    // write must return one flag per table in the order of the list, since the loop below pairs
    // written[t] with tables[t]. The caller gets the same vector and can pass it on to
    // disableRemovedRegisters.
    const std::vector<bool> written = write(*tables);
    for (std::size_t t = 0; t < tables->size(); ++t)
        warnUnlessWritten(written[t], (*tables)[t], what);
    // Runs after the write, failed tables or not, because the tables that did get written can
    // already have made a core's current register unselectable.
    moveCoresOffUnselectable(*tables);
    return written;
}
} // namespace

std::vector<bool> writeTables(const CorePStateTable::CorePStateTableList* tables, const char* what)
{
    return writtenWith(tables, what, &CorePStateTableWriter::write);
}

// Differs from writeTables only in the writer function it hands over; logging, moving cores and
// the meaning of the flags are the same.
std::vector<bool> writeLoadedTables(const CorePStateTable::CorePStateTableList* tables, const char* what)
{
    return writtenWith(tables, what, &CorePStateTableWriter::writeLoaded);
}

// Always has a prefix and at least two upper-case digits, 10 becoming 0x0A. fillCodeCombo finds
// the current code by this exact text and codeOf turns it back into a number, so a change of
// format has to suit both.
QString codeText(unsigned code)
{
    return QString::asprintf("0x%02X", code);
}

// Lists the codes from min to max, both included. A current code that is not among them leaves the
// combo without a selection, because findText then gives -1: min 0, max 4 and step 2 list 0x00,
// 0x02 and 0x04, and a current code of 3 selects nothing.
void fillCodeCombo(QComboBox* combo, unsigned min, unsigned max, unsigned current, unsigned step)
{
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    // A step of 0 would never move the loop past min.
    if (step == 0)
        step = 1;
    for (unsigned code = min; code <= max; code += step)
        combo->addItem(codeText(code));
    combo->setCurrentIndex(combo->findText(codeText(current), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

unsigned codeOf(const QString& text)
{
    // Base 0 lets the prefix decide, so 0x1F gives 31. Text that is no number gives 0, which can't
    // be told from the code 0x00.
    return text.toUInt(nullptr, 0);
}

// Sizes the columns first to last, both included, to their widest cell widget. Cells without a
// widget are passed over, so a column that has none gets minWidth.
void fitCodeColumns(QTableWidget* table, int first, int last, int minWidth)
{
    for (int column = first; column <= last; ++column) {
        int width = minWidth;
        for (int row = 0; row < table->rowCount(); ++row)
            if (QWidget* cell = table->cellWidget(row, column))
                width = std::max(width, cell->sizeHint().width());
        table->setColumnWidth(column, width);
    }
}

QTableWidgetItem* readOnlyItem(const QString& text)
{
    QTableWidgetItem* item = new QTableWidgetItem(text);
    // Setting the flags anew drops Qt::ItemIsEditable, which a table item has by default; the cell
    // can still be selected, which selectedRows relies on to find its row.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

QString frequencyText(uint32_t mhz)
{
    return QString::asprintf("%d MHz", static_cast<int>(mhz));
}

QString voltageText(double volts)
{
    return QString::asprintf("%.03f V", volts);
}

QString rowName(const CorePState& pstate)
{
    // When the boost state could not be read, the row is named after its register, found through
    // the hardware index, and says so, instead of taking the P-state's own name.
    if (!pstate.boostStateRead())
        return "PState " + QString::fromStdString(UnreadBoostedCount::registerName(pstate.hardwareIndex()))
               + " (boost state not read)";
    return "PState " + QString::fromStdString(pstate.name());
}

QString indexedRowName(int index)
{
    return QString::asprintf("PState %d", index);
}

// The new entry goes to position rowsBefore, not to the end: with 3 rows the combo has 4 entries,
// and PState 3 is put in front of the last one, which stays last.
void insertPointAdded(QComboBox* insertPoint, int rowsBefore)
{
    insertPoint->insertItem(rowsBefore, indexedRowName(rowsBefore));
}

// Keeps one entry per row plus the last one. Removing at position rows, not at the end, spares
// that last entry: with 3 rows and 6 entries, those at 3 and 4 go and the old entry 5 ends up at
// position 3.
void trimInsertPoints(QComboBox* insertPoint, int rows)
{
    while (insertPoint->count() > rows + 1)
        insertPoint->removeItem(rows);
}

// Walks to the table without checking that it exists; storedPStatesAt gives 0 for a table that is
// not stored.
unsigned storedPStateCount(int table)
{
    return Configuration::instance()
        .child(ConfigKeys::CPU_SETTINGS)
        .child(ConfigKeys::PSTATE_TABLE)
        .index(static_cast<unsigned>(table))
        .child(ConfigKeys::PSTATE)
        .size();
}

void storedPStatesFromFilesOnly()
{
    Configuration::instance()
        .child(ConfigKeys::CPU_SETTINGS)
        .child(ConfigKeys::PSTATE_TABLE)
        .index(0)
        .child(ConfigKeys::PSTATE)
        .setFileOnly();
    Configuration::instance()
        .child(ConfigKeys::CPU_SETTINGS)
        .child(ConfigKeys::PSTATE_TABLE)
        .index(0)
        .child(ConfigKeys::SOURCE)
        .setFileOnly();
}

// Goes by iterators and asks childSize before each step down, so a missing level ends in the name
// for Auto and nothing is created. Each step takes child 0, so the source of the first stored
// table speaks for the whole configuration.
std::string storedSourceWord()
{
    ValueIterator node = Configuration::instance().rootIterator();
    for (const char* key : {ConfigKeys::CPU_SETTINGS, ConfigKeys::PSTATE_TABLE, ConfigKeys::SOURCE}) {
        if (node.childSize(key) == 0)
            return sourceNameOf(CorePStateTable::Auto);
        node = node.child(key, 0);
    }
    return node.hasValue() ? node.getString() : sourceNameOf(CorePStateTable::Auto);
}

// Removes the tables under the CPU settings only; a snapshot under the system root stays.
void clearStoredTables()
{
    Configuration::instance().child(ConfigKeys::CPU_SETTINGS).child(ConfigKeys::PSTATE_TABLE).clear();
}

namespace {
// Runs read(t, p) for every stored P-state of tables 0 .. count - 1 not marked unread, as dryRead
// runs it.
void dryReadEach(std::size_t count, const std::function<void(int, int)>& read)
{
    for (std::size_t t = 0; t < count; ++t) {
        const int ti = static_cast<int>(t);
        // A table that is not stored counts 0 P-states, so count may be larger than the number of
        // stored tables.
        const unsigned n = storedPStatesAt(ti);
        for (unsigned i = 0; i < n; ++i) {
            const int p = static_cast<int>(i);
            if (!storedUnread(ti, p))
                dryRead(ConfigKeys::CPU_SETTINGS, ti, p, [&] { read(ti, p); });
        }
    }
}
} // namespace

// Reads the keys a load would need and throws the values away; what matters is the exception,
// which comes before any table has been changed. With bitsOf, each field must also fit the width
// it gives for that table; with an empty bitsOf, the value need only be readable as an unsigned
// number.
void readStoredKeys(std::size_t count, bool withEnable, const std::vector<std::string>& fields,
                    const std::function<unsigned(int, const std::string&)>& bitsOf)
{
    dryReadEach(count, [&](int t, int p) {
        if (withEnable)
            pstateKey(ConfigKeys::CPU_SETTINGS, t, p, ConfigKeys::ENABLE).getValue<bool>();
        for (const std::string& field : fields) {
            uint8_t code = 0;
            if (bitsOf)
                loadCode(ConfigKeys::CPU_SETTINGS, t, p, field, bitsOf(t, field), code);
            else
                pstateKey(ConfigKeys::CPU_SETTINGS, t, p, field).getValue<unsigned int>();
        }
    });
}

// A missing current key passes, as loadCurrentCodes lets it; only a value too wide for its field
// stops the run.
void readStoredCurrents(std::size_t count)
{
    dryReadEach(count, [](int t, int p) {
        uint8_t value = 0;
        uint8_t div = 0;
        loadCurrentCodes(ConfigKeys::CPU_SETTINGS, t, p, value, div);
    });
}

namespace {
// "<root>/pstateTable[<table>]", as a refusal names the stored table.
std::string storedTablePath(const std::string& root, int table)
{
    return root + "/" + ConfigKeys::PSTATE_TABLE + "[" + std::to_string(table) + "]";
}
} // namespace

namespace {
// The stored table t under <root>; the caller has checked that it exists.
ValueIterator storedTableElement(const std::string& root, int table)
{
    // begin() stands on table 0 and each increment moves one table on. There is no check against
    // the end, hence the condition above.
    ValueIterator element = Configuration::instance().child(root).child(ConfigKeys::PSTATE_TABLE).begin();
    for (int t = 0; t < table; ++t)
        ++element;
    return element;
}

// The APIC ID stored table t names; false when it names none. Looked for without walking to
// the key, which would give every stored table an empty name.
bool storedTableCPU(const std::string& root, int table, unsigned& apicId)
{
    if (table < 0 || static_cast<unsigned>(table) >= storedTableCount(root))
        return false;
    const ValueIterator element = storedTableElement(root, table);
    // Three things must hold before the key is walked to: the name matches, it has an entry, and
    // the entry has a value. Then walking creates nothing new. A value that cannot be read as an
    // unsigned number still counts as no name, through storedUnsigned.
    for (ChildIterator key = element.childrenBegin(); key != element.childrenEnd(); ++key)
        if (key.name() == ConfigKeys::APIC_ID && key.valuesBegin() != key.valuesEnd() && key.valuesBegin().hasValue())
            return storedUnsigned(
                Configuration::instance().child(root).child(ConfigKeys::PSTATE_TABLE).index(static_cast<unsigned>(table))
                    .child(ConfigKeys::APIC_ID),
                apicId);
    return false;
}

// One named table is enough to make the whole root go by APIC ID instead of by position;
// checkStoredTableCPUs then requires a name of the other tables that hold P-states.
bool storedTablesNameTheirCPUs(const std::string& root)
{
    unsigned apicId = 0;
    const unsigned tables = storedTableCount(root);
    for (unsigned t = 0; t < tables; ++t)
        if (storedTableCPU(root, static_cast<int>(t), apicId))
            return true;
    return false;
}

Configuration& tableCPUKey(const std::string& root, int table)
{
    return Configuration::instance()
        .child(root)
        .child(ConfigKeys::PSTATE_TABLE)
        .index(static_cast<unsigned>(table))
        .child(ConfigKeys::APIC_ID);
}

// "; left out of it: processor number 1" where the run left processors out.
std::string leftOutText(const CPUTopology* topology)
{
    if (!topology || topology->unidentifiedProcessors().empty())
        return std::string();
    return "; left out of it: " + CPUTopology::processorNumbersText(topology->unidentifiedProcessors());
}

// A missing topology has no CPUs, so the answer is false for every ID.
bool hasCPUWithApicId(const CPUTopology* topology, unsigned apicId)
{
    if (topology)
        for (const CPU* cpu : topology->cpus())
            if (cpu && static_cast<unsigned>(cpu->apicId) == apicId)
                return true;
    return false;
}
} // namespace

void checkStoredTableCPUs(SystemAccessor* accessor, const std::string& root)
{
    // Tables without a single name are matched by position (storedTablePlace), so there is nothing
    // to check here.
    if (!storedTablesNameTheirCPUs(root))
        return;
    const CPUTopology* topology = accessor ? accessor->topology() : nullptr;
    std::map<unsigned, int> firstNaming;
    const unsigned tables = storedTableCount(root);
    for (unsigned t = 0; t < tables; ++t) {
        const int ti = static_cast<int>(t);
        const std::string where =
            "CPU " + std::to_string(t) + " (" + storedTablePath(root, ti) + "/" + ConfigKeys::APIC_ID + ")";
        unsigned apicId = 0;
        if (!storedTableCPU(root, ti, apicId)) {
            // A place without P-states leaves every CPU's table as it is.
            if (storedElementCount(root, ti) == 0)
                continue;
            throw ConfigException(where + ": the table names no CPU while others name theirs.");
        }
        if (!hasCPUWithApicId(topology, apicId))
            throw ConfigException(where + ": no CPU of this run has APIC ID " + std::to_string(apicId)
                                  + leftOutText(topology) + ".");
        // emplace keeps the first table that named an ID and reports a second one. If this run has
        // CPUs 0 and 2 and the tables name 0, 2 and 2, the third finds 2 already mapped to table
        // 1, and the message names the tables 1 and 2.
        const auto first = firstNaming.emplace(apicId, ti);
        if (!first.second)
            throw ConfigException(where + ": the tables " + std::to_string(first.first->second) + " and "
                                  + std::to_string(t) + " name one CPU (APIC ID " + std::to_string(apicId)
                                  + "); a file holds one table per CPU.");
    }
}

// Fewer tables than CPUs are accepted, more are not: 4 CPUs take up to 4 tables and refuse 5.
// Without an accessor or topology the machine counts 0 CPUs, so any stored table is refused.
void checkStoredTableCount(SystemAccessor* accessor, const std::string& root)
{
    const std::size_t cpus = accessor && accessor->topology() ? accessor->topology()->cpus().size() : 0;
    const unsigned stored = Configuration::instance().child(root).child(ConfigKeys::PSTATE_TABLE).size();
    if (stored > cpus)
        throw ConfigException(root + " holds " + std::to_string(stored) + " P-state tables (" + root + "/"
                              + ConfigKeys::PSTATE_TABLE + "), one for a CPU this machine lacks: it has "
                              + std::to_string(cpus) + " CPUs.");
}

// Returns the stored size only if it equals the number of stored P-states and does not exceed
// registers. Size 3 with 4 stored P-states is refused as too few, size 4 with 3 as too many, and 8
// with 8 stored still fails on a machine with 5 registers. Size 0 passes for a table without
// P-states.
unsigned checkedStoredSize(int table, int registers)
{
    const std::string where = "CPU " + std::to_string(table) + " (" + storedTablePath(ConfigKeys::CPU_SETTINGS, table)
                              + "/" + ConfigKeys::SIZE + ")";
    unsigned size = 0;
    if (!storedUnsigned(tableKey(table, ConfigKeys::SIZE), size))
        throw ConfigException(where + ": the key size holds no value.");
    const unsigned stored = storedElementCount(ConfigKeys::CPU_SETTINGS, table);
    if (size > stored)
        throw ConfigException(where + ": size " + std::to_string(size) + " counts more P-states than the "
                              + std::to_string(stored) + " the file holds.");
    // The P-states past the size would be dropped without a word, and a table cut short leaves
    // its other registers enabled.
    if (size < stored)
        throw ConfigException(where + ": size " + std::to_string(size) + " counts fewer P-states than the "
                              + std::to_string(stored) + " the file holds.");
    if (size > static_cast<unsigned>(registers))
        throw ConfigException(where + ": size " + std::to_string(size) + " counts more P-states than the "
                              + std::to_string(registers) + " registers this machine has.");
    return size;
}

// The snapshot counterpart of the register check in checkedStoredSize; it has no size key to
// compare, so the caller passes the count.
void checkSnapshotCount(int table, unsigned count, int registers)
{
    if (count > static_cast<unsigned>(registers))
        throw ConfigException(storedTablePath(ConfigKeys::SYSTEM, table) + " holds " + std::to_string(count)
                              + " P-states, more than the " + std::to_string(registers)
                              + " P-state registers it was read from.");
}

// Runs read and adds to a missing key's exception which CPU and stored P-state it belongs to.
// Exceptions of other types pass through untouched, without the cursor being put back.
void dryRead(const std::string& root, int table, int pstate, const std::function<void()>& read)
{
    try {
        read();
    } catch (const ConfigException& missing) {
        // A failed read leaves the cursor on the key; counting puts it back on the root.
        Configuration::instance().size();
        // An exception that names no key is not about a missing value; it goes on as it is, with
        // its own message.
        if (missing.key().empty())
            throw;
        throw ConfigException("CPU " + std::to_string(table) + ", stored PState " + std::to_string(pstate) + " ("
                              + storedTablePath(root, table) + "/" + ConfigKeys::PSTATE + "[" + std::to_string(pstate)
                              + "]): the key " + missing.key() + " holds no value.");
    }
}

// True only when source has been set to a source that tables can be read from again. An unknown
// word is logged, while Auto and Custom give false silently, as they name no particular place to
// read; in each of these cases source keeps its value.
bool reloadSourceOf(const std::string& word, CorePStateTable::Source& source)
{
    CorePStateTable::Source named = CorePStateTable::Auto;
    if (!sourceOfName(word, named)) {
        logWarn << L"Stored P-state source \"" << std::wstring(word.begin(), word.end())
                << L"\" names no source; the P-state tables stay as they are" << std::flush;
        return false;
    }
    if (named == CorePStateTable::Auto || named == CorePStateTable::Custom)
        return false;
    source = named;
    return true;
}

// Both lists are needed: selectedItems knows only cells that have an item, while a cell that holds
// just a widget shows up in the selected indexes alone. The set drops repeats and gives the rows
// in ascending order.
std::set<int> selectedRows(QTableWidget* table)
{
    std::set<int> rows;
    for (QTableWidgetItem* item : table->selectedItems())
        rows.insert(item->row());
    for (const QModelIndex& index : table->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    return rows;
}

void warnRowLimit(QWidget* parent)
{
    MessageBoxes::warning(parent, "Cannot add PState", "The maximum number of supported PStates may not be exceeded",
                          QMessageBox::Ok);
}

void warnLastRow(QWidget* parent)
{
    MessageBoxes::warning(parent, "Warning", "There must be at least one PState in the table.", QMessageBox::Ok);
}

void warnSharedIndex(QWidget* parent)
{
    MessageBoxes::warning(parent, "Cannot save PStates", "Two PStates use one PState register; nothing was saved.",
                          QMessageBox::Ok);
}

// True means that the user has been told and the caller must not save. It is false when
// UnreadBoostedCount gives no reason against it.
bool refusesUnreadBoostedCount(QWidget* parent, const CorePStateTable::CorePStateTableList& tables)
{
    const std::string reason = UnreadBoostedCount::reason(&tables);
    if (reason.empty())
        return false;
    std::string text = reason + "; nothing was saved.";
    // text is never empty here, so the first character exists. The cast to unsigned char is needed
    // because toupper is undefined for negative char values other than EOF.
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    MessageBoxes::warning(parent, "Cannot save PStates", QString::fromStdString(text), QMessageBox::Ok);
    return true;
}

void warnNoFreeRegister(QWidget* parent)
{
    MessageBoxes::warning(parent, "Cannot add PState",
                          "No PState register is free at or below the insert point.", QMessageBox::Ok);
}

namespace {
// Hardware indexes are eight bits wide in every family's P-state.
constexpr unsigned MAX_HARDWARE_INDEX = 0xFF;
} // namespace

// Turns a failed read into false and leaves value untouched, so a caller can set a default
// beforehand. A value of the wrong kind counts as missing too.
bool storedUnsigned(Configuration& key, unsigned& value)
{
    try {
        value = key.getValue<unsigned int>();
        return true;
    } catch (const std::exception&) {
        // A failed read leaves the cursor on the key; counting puts it back on the root.
        Configuration::instance().size();
        return false;
    }
}

namespace {
// Types the unread mark and lets only loaded files give it values. It is typed on a copy of the
// tree, put back after: walking to the key would leave every stored table an empty mark key.
void typeUnreadMark()
{
    Configuration& config = Configuration::instance();
    Configuration::Array tree = config.copyTree();
    // From here the copy is the live tree and the variable holds the original. The swap at the end
    // brings the original back, and the copy with its empty marks goes away with the variable.
    config.swapTree(tree);
    pstateKey(ConfigKeys::CPU_SETTINGS, 0, 0, ConfigKeys::UNREAD).setValue<bool>(false);
    pstateKey(ConfigKeys::CPU_SETTINGS, 0, 0, ConfigKeys::UNREAD).setFileOnly();
    // So is the firmware's cap mark, of the stored tables and of the snapshot alike.
    for (const char* root : {ConfigKeys::CPU_SETTINGS, ConfigKeys::SYSTEM}) {
        pstateKey(root, 0, 0, ConfigKeys::FIRMWARE_CAPPED).setValue<bool>(false);
        pstateKey(root, 0, 0, ConfigKeys::FIRMWARE_CAPPED).setFileOnly();
    }
    config.swapTree(tree);
}
} // namespace

void writeInitialHardwareIndex()
{
    // Storing a 0 is what gives the key its type; the value itself is of no use and is cleared
    // right after.
    storeHardwareIndex(ConfigKeys::CPU_SETTINGS, 0, 0, 0);
    // The key keeps its type and loses the value: a table stored without indexes would
    // otherwise seem to hold one for its first P-state alone, which refuses a load.
    pstateKey(ConfigKeys::CPU_SETTINGS, 0, 0, ConfigKeys::HW_INDEX).clear();
    typeUnreadMark();
}

namespace {
void logUnloadable(int table, const char* why)
{
    logWarn << L"Stored P-state table " << table << L": " << why << L"; the configuration is not loaded" << std::flush;
}
} // namespace

namespace {
// How the stored P-states of a table go onto registers; why says what refuses them.
StoredIndexes placeStoredPStates(const std::string& root, int table, unsigned count, int registers,
                                 std::vector<int>& indexes, const char*& why)
{
    // indexes stays empty unless the result is ByIndex or ByPosition, and why is set for every
    // other result. It is not reset here, so callers pass it in as null.
    indexes.clear();
    std::vector<int> stored;
    for (unsigned p = 0; p < count; ++p) {
        unsigned value = 0;
        // An index that is out of range is recorded as registers, one past the last valid index.
        // With 5 registers, stored indexes 0, 2 and 9 become 0, 2 and 5, and the search for 5
        // further down refuses the table.
        if (storedUnsigned(pstateKey(root, table, static_cast<int>(p), ConfigKeys::HW_INDEX), value))
            stored.push_back(value < static_cast<unsigned>(registers) ? static_cast<int>(value) : registers);
    }
    if (stored.empty()) {
        // By position, the rows past the last register would have none to go on.
        if (count > static_cast<unsigned>(registers)) {
            why = "more P-states without a hardware index (HwIndex) than P-state registers";
            return StoredIndexes::Unloadable;
        }
        // Without any stored index, P-state p goes onto register p. An empty table ends here too,
        // with no indexes, and counts as loadable.
        for (unsigned p = 0; p < count; ++p)
            indexes.push_back(static_cast<int>(p));
        return StoredIndexes::ByPosition;
    }
    if (stored.size() != count) {
        why = "a P-state has no hardware index (HwIndex) while others have one";
        return StoredIndexes::Unloadable;
    }
    if (std::find(stored.begin(), stored.end(), registers) != stored.end()) {
        why = "a hardware index (HwIndex) names no P-state register";
        return StoredIndexes::Unloadable;
    }
    // Comes after the range check, because two different indexes out of range have both become
    // registers and would look like a shared one. It comes before the order check so that 2, 0, 2
    // is reported as shared, not as unsorted.
    if (sharesAnIndex(stored)) {
        why = "two P-states name one P-state register";
        return StoredIndexes::Shared;
    }
    if (!std::is_sorted(stored.begin(), stored.end())) {
        why = "the hardware indexes (HwIndex) do not ascend";
        return StoredIndexes::Unloadable;
    }
    indexes = stored;
    return StoredIndexes::ByIndex;
}
} // namespace

// Logs each refusal, a shared index included. refusal may be null; otherwise it receives the
// reason, or null when the table can be loaded.
StoredIndexes storedHardwareIndexes(int table, unsigned count, int registers, std::vector<int>& indexes,
                                    const char** refusal)
{
    const char* why = nullptr;
    const StoredIndexes kind = placeStoredPStates(ConfigKeys::CPU_SETTINGS, table, count, registers, indexes, why);
    if (why)
        logUnloadable(table, why);
    if (refusal)
        *refusal = why;
    return kind;
}

// Throws for Unloadable only. A shared index is logged but passes, as it is a kind of its own with
// its own message (refuseStoredIndexes).
void checkStoredIndexes(int table, unsigned count, int registers)
{
    std::vector<int> indexes;
    const char* why = nullptr;
    if (storedHardwareIndexes(table, count, registers, indexes, &why) == StoredIndexes::Unloadable)
        throw ConfigException("CPU " + std::to_string(table) + " (" + storedTablePath(ConfigKeys::CPU_SETTINGS, table)
                              + "): " + why + ".");
}

// Stricter than checkStoredIndexes: any reason throws, two P-states on one register included, and
// nothing is logged.
void checkSnapshotIndexes(int table, unsigned count, int registers)
{
    std::vector<int> indexes;
    const char* why = nullptr;
    placeStoredPStates(ConfigKeys::SYSTEM, table, count, registers, indexes, why);
    if (why)
        throw ConfigException(storedTablePath(ConfigKeys::SYSTEM, table) + ": " + why + ".");
}

// The limit is exclusive. Where registers are written it is their number; otherwise any eight-bit
// index will do, which gives 0xFF + 1 = 256.
int indexLimit(bool writesRegisters, int registers)
{
    return writesRegisters ? registers : static_cast<int>(MAX_HARDWARE_INDEX) + 1;
}

bool loadable(StoredIndexes kind)
{
    return kind == StoredIndexes::ByIndex || kind == StoredIndexes::ByPosition;
}

// Shows one message for a table that cannot be loaded and nothing for a loadable one, so it can be
// called with any kind.
void refuseStoredIndexes(QWidget* parent, StoredIndexes kind)
{
    if (kind == StoredIndexes::Shared)
        warnSharedStoredIndex(parent);
    else if (kind == StoredIndexes::Unloadable)
        MessageBoxes::showIncompatibleConfiguration(parent);
}

void storeHardwareIndex(const std::string& root, int table, int pstate, int index)
{
    pstateKey(root, table, pstate, ConfigKeys::HW_INDEX).setValue<unsigned int>(static_cast<unsigned>(index));
    pstateKey(root, table, pstate, ConfigKeys::HW_INDEX).setFileOnly();
}

// Merges the P-states with the registers that could not be read, in register order; a null P-state
// marks an unread one. P-states 0, 2 and 4 with unread 1 and 5 give 0, 1 (null), 2, 4 and 5
// (null). This needs table->pstates to ascend by hardware index. The pointers still belong to the
// table.
std::vector<StoredPlace> storedPlaces(const CorePStateTable* table)
{
    std::vector<StoredPlace> places;
    if (!table)
        return places;
    const std::set<int> unread = unreadRegisters(table);
    auto next = unread.begin();
    for (CorePState* pstate : table->pstates) {
        for (; next != unread.end() && *next < pstate->hardwareIndex(); ++next)
            places.push_back(StoredPlace{*next, nullptr});
        places.push_back(StoredPlace{pstate->hardwareIndex(), pstate});
    }
    for (; next != unread.end(); ++next)
        places.push_back(StoredPlace{*next, nullptr});
    return places;
}

// Stores the register's index and the mark but no codes; dryReadEach skips such a P-state, whose
// missing keys would otherwise refuse the configuration.
void storeUnreadPlace(int table, int pstate, int index)
{
    storeHardwareIndex(ConfigKeys::CPU_SETTINGS, table, pstate, index);
    pstateKey(ConfigKeys::CPU_SETTINGS, table, pstate, ConfigKeys::UNREAD).setValue<bool>(true);
}

// Drops the P-states only; the table's other keys, such as its source and APIC ID, are left alone.
void clearStoredPStates(int table)
{
    Configuration::instance()
        .child(ConfigKeys::CPU_SETTINGS)
        .child(ConfigKeys::PSTATE_TABLE)
        .index(static_cast<unsigned>(table))
        .child(ConfigKeys::PSTATE)
        .clear();
}

namespace {
// Stored P-state p of table t under cpuSettings; the caller has checked that it exists.
ValueIterator storedPStateElement(int table, int pstate, const std::string& root = ConfigKeys::CPU_SETTINGS)
{
    ValueIterator element = Configuration::instance().child(root).child(ConfigKeys::PSTATE_TABLE).begin();
    for (int t = 0; t < table; ++t)
        ++element;
    ValueIterator stored = element.child(ConfigKeys::PSTATE, 0);
    for (int p = 0; p < pstate; ++p)
        ++stored;
    return stored;
}
} // namespace

// A P-state that does not exist, has no mark or has a mark of false counts as read.
bool storedUnread(int table, int pstate)
{
    if (pstate < 0 || static_cast<unsigned>(pstate) >= storedElementCount(ConfigKeys::CPU_SETTINGS, table))
        return false;
    // Looked for without walking to the key, which would give every stored P-state an empty mark.
    const ValueIterator element = storedPStateElement(table, pstate);
    for (ChildIterator key = element.childrenBegin(); key != element.childrenEnd(); ++key)
        if (key.name() == ConfigKeys::UNREAD && key.valuesBegin() != key.valuesEnd() && key.valuesBegin().hasValue())
            return pstateKey(ConfigKeys::CPU_SETTINGS, table, pstate, ConfigKeys::UNREAD).getValue<bool>();
    return false;
}

// Stores the mark for false as well, so a true one from an earlier save does not survive.
void storeFirmwareCapped(const CorePState& pstate, const std::string& root, int table, int pstateIndex)
{
    pstateKey(root, table, pstateIndex, ConfigKeys::FIRMWARE_CAPPED).setValue<bool>(pstate.firmwareCapped());
}

// Without a stored mark the P-state keeps the one it has; it is not set to false.
void loadFirmwareCapped(CorePState& pstate, const std::string& root, int table, int pstateIndex)
{
    if (pstateIndex < 0 || static_cast<unsigned>(pstateIndex) >= storedElementCount(root, table))
        return;
    // Looked for without walking to the key, which would give every stored P-state an empty one.
    const ValueIterator element = storedPStateElement(table, pstateIndex, root);
    for (ChildIterator key = element.childrenBegin(); key != element.childrenEnd(); ++key)
        if (key.name() == ConfigKeys::FIRMWARE_CAPPED && key.valuesBegin() != key.valuesEnd()
            && key.valuesBegin().hasValue()) {
            pstate.setFirmwareCapped(
                pstateKey(root, table, pstateIndex, ConfigKeys::FIRMWARE_CAPPED).getValue<bool>());
            return;
        }
}

// Gives the position of cpu in the topology's list, matched by object or by APIC ID, and -1 if it
// is not there or nothing can be looked up.
int tablePlace(SystemAccessor* accessor, const CPU* cpu)
{
    const CPUTopology* topology = accessor ? accessor->topology() : nullptr;
    if (!topology || !cpu)
        return -1;
    const CPUTopology::CPUs& cpus = topology->cpus();
    for (std::size_t c = 0; c < cpus.size(); ++c)
        if (cpus[c] == cpu || (cpus[c] && cpus[c]->apicId == cpu->apicId))
            return static_cast<int>(c);
    return -1;
}

// Without a CPU the table stays unnamed, which checkStoredTableCPUs refuses if it holds P-states
// and another table is named.
void storeTableCPU(const std::string& root, int table, const CPU* cpu)
{
    if (!cpu)
        return;
    tableCPUKey(root, table).setValue<unsigned int>(static_cast<unsigned>(cpu->apicId));
    tableCPUKey(root, table).setFileOnly();
}

// Typed on a copy of the tree, put back after: the tables stored so far keep their names.
void writeInitialTableCPU()
{
    Configuration& config = Configuration::instance();
    Configuration::Array tree = config.copyTree();
    config.swapTree(tree);
    for (const char* root : {ConfigKeys::CPU_SETTINGS, ConfigKeys::SYSTEM}) {
        tableCPUKey(root, 0).setValue<unsigned int>(0);
        tableCPUKey(root, 0).setFileOnly();
    }
    config.swapTree(tree);
}

unsigned storedTableCount(const std::string& root)
{
    return Configuration::instance().child(root).child(ConfigKeys::PSTATE_TABLE).size();
}

// Where tables are named, position is ignored: if they name the APIC IDs 4 and 0, the CPU with ID
// 0 gets place 1 whatever its position. A CPU nobody names gets -1, as does a null one. Without
// names, position itself is the place as long as such a table is stored.
int storedTablePlace(const std::string& root, const CPU* cpu, int position)
{
    const unsigned tables = storedTableCount(root);
    if (!storedTablesNameTheirCPUs(root))
        return position >= 0 && static_cast<unsigned>(position) < tables ? position : -1;
    unsigned apicId = 0;
    for (unsigned t = 0; cpu && t < tables; ++t)
        if (storedTableCPU(root, static_cast<int>(t), apicId) && apicId == static_cast<unsigned>(cpu->apicId))
            return static_cast<int>(t);
    return -1;
}

// Checks the table number before moving the iterator, which has no end check of its own, and gives
// 0 for a table that is not stored. childSize counts without creating a P-state key.
unsigned storedElementCount(const std::string& root, int table)
{
    Configuration& config = Configuration::instance();
    if (table < 0 || static_cast<unsigned>(table) >= config.child(root).child(ConfigKeys::PSTATE_TABLE).size())
        return 0;
    ValueIterator element = config.child(root).child(ConfigKeys::PSTATE_TABLE).begin();
    for (int t = 0; t < table; ++t)
        ++element;
    return element.childSize(ConfigKeys::PSTATE);
}

unsigned storedPStatesAt(int table)
{
    return storedElementCount(ConfigKeys::CPU_SETTINGS, table);
}

// P-states without an index, or with one above 0xFF, are left out. emplace keeps the first of two
// equal indexes, so stored indexes 0, 2, 2 give 0 at position 0 and 2 at position 1.
std::map<int, int> storedPositionsByIndex(const std::string& root, int table)
{
    std::map<int, int> positions;
    const unsigned count = storedElementCount(root, table);
    for (unsigned p = 0; p < count; ++p) {
        unsigned value = 0;
        if (storedUnsigned(pstateKey(root, table, static_cast<int>(p), ConfigKeys::HW_INDEX), value)
            && value <= MAX_HARDWARE_INDEX)
            positions.emplace(static_cast<int>(value), static_cast<int>(p));
    }
    return positions;
}

bool sharesAnIndex(const std::vector<int>& indexes)
{
    // The set holds each index once, so it is smaller than the vector exactly when one repeats: 0,
    // 2, 2 leaves 2 of 3.
    return std::set<int>(indexes.begin(), indexes.end()).size() != indexes.size();
}

void warnSharedStoredIndex(QWidget* parent)
{
    MessageBoxes::warning(parent, "Cannot load PStates",
                          "Two PStates of the configuration use one PState register; nothing was loaded.",
                          QMessageBox::Ok);
}

std::set<int> hardwareIndexes(const CorePStateTable* table)
{
    std::set<int> indexes;
    if (table)
        for (const CorePState* pstate : table->pstates)
            indexes.insert(pstate->hardwareIndex());
    return indexes;
}

namespace {
constexpr uint32_t PSTATE_REGISTER_0 = 0xC0010064u;
constexpr uint32_t PSTATE_ENABLE_HIGH = 0x80000000u;  // bit 63

// cleared is set when the register was enabled and no longer is.
bool clearPStateEnable(SystemAccessor* accessor, const CPU* cpu, int index, bool& cleared)
{
    // The result tells whether the register is now known to be disabled: false when there is no
    // MSR access or the read or write failed, true without a write when it was disabled already.
    // The caller must have checked index against the register count.
    MSR* msr = cpu ? accessor->msr(cpu) : nullptr;
    if (!msr)
        return false;
    const uint32_t reg = PSTATE_REGISTER_0 + static_cast<uint32_t>(index);
    uint32_t high = 0;
    uint32_t low = 0;
    if (!msr->read(reg, high, low, 0, 0, false))
        return false;
    if (!(high & PSTATE_ENABLE_HIGH))
        return true;
    // Only the enable bit changes; the other bits go back as read, so a high half of 0x80000012 is
    // written as 0x00000012.
    if (!msr->write(reg, high & ~PSTATE_ENABLE_HIGH, low, 0, 0, false))
        return false;
    cleared = true;
    return true;
}
} // namespace

// A table that is null or not a CorePStateTableBase keeps no such record and gives an empty set.
std::set<int> unreadRegisters(const CorePStateTable* table)
{
    const CorePStateTableBase* base = dynamic_cast<const CorePStateTableBase*>(table);
    return base ? base->unreadRegisters() : std::set<int>();
}

void warnUnreadKept(const CorePStateTable* shown)
{
    const CPU* cpu = tableCPU(shown);
    for (int index : unreadRegisters(shown))
        logWarn << L"P-state register " << std::hex << std::uppercase << PSTATE_REGISTER_0 + static_cast<uint32_t>(index)
                << std::dec << std::nouppercase << L" of CPU " << (cpu ? cpu->apicId : -1)
                << L" could not be read; the other ticked CPUs keep theirs" << std::flush;
}

// Removes the P-states with these indexes from the table without deleting them; the caller owns
// them until putBackPStates takes them. Both vectors keep the order the P-states had.
std::vector<CorePState*> takePStates(CorePStateTable* table, const std::set<int>& indexes)
{
    std::vector<CorePState*> taken;
    std::vector<CorePState*>& pstates = table->pstates;
    for (auto it = pstates.begin(); it != pstates.end();) {
        if (indexes.count((*it)->hardwareIndex())) {
            taken.push_back(*it);
            it = pstates.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

// Takes ownership of every P-state in taken, so the caller must not use the pointers afterwards.
// Each goes in front of the first higher index, which keeps the table ascending. If its register
// is occupied by now, the one in the table wins: a table of 0 and 3 with 1 and 3 taken becomes 0,
// 1, 3, and the taken 3 is deleted.
void putBackPStates(CorePStateTable* table, const std::vector<CorePState*>& taken)
{
    std::vector<CorePState*>& pstates = table->pstates;
    for (CorePState* pstate : taken) {
        const int index = pstate->hardwareIndex();
        auto at = std::find_if(pstates.begin(), pstates.end(),
                               [index](const CorePState* other) { return other->hardwareIndex() >= index; });
        if (at != pstates.end() && (*at)->hardwareIndex() == index)
            delete pstate;
        else
            pstates.insert(at, pstate);
    }
}

// Clears the enable bit of each register a table had before the edit and has no longer: before 0,
// 1, 2, 3 and now 0, 1, 3 disables register 2. before must have been collected ahead of the edit,
// in the order of tables. False means that at least one register could not be disabled.
bool disableRemovedRegisters(SystemAccessor* accessor, const CorePStateTable::CorePStateTableList& tables,
                             const std::vector<bool>& written, const std::vector<std::set<int>>& before, int registers)
{
    bool allDisabled = true;
    std::vector<bool> cleared(tables.size(), false);
    PStateStartupRecord* startup = PStateStartupRecord::of(*accessor);
    for (std::size_t t = 0; t < tables.size() && t < written.size() && t < before.size(); ++t) {
        // After a failed write the registers may still hold the old P-states, so none of them is
        // disabled on the strength of the new table.
        if (!written[t])
            continue;
        const CorePStateTable* table = tables[t];
        const std::set<int> after = hardwareIndexes(table);
        const CPU* cpu = tableCPU(table);
        for (int index : before[t]) {
            if (index < 0 || index >= registers || after.count(index))
                continue;
            bool disabled = false;
            const bool done = clearPStateEnable(accessor, cpu, index, disabled);
            warnUnlessWritten(done, table, "Disabling a removed P-state");
            // Noted also when the register was already disabled, since the P-state is gone from
            // the table either way.
            if (done && startup)
                startup->noteRemoved(cpu, index);
            allDisabled = allDisabled && done;
            cleared[t] = cleared[t] || disabled;
        }
    }
    // PstateMaxVal is written again and cores are moved only if some register really went from
    // enabled to disabled; otherwise the state left by the table write still holds. The cores come
    // last because what they may select depends on both the enable bits and PstateMaxVal.
    if (std::find(cleared.begin(), cleared.end(), true) != cleared.end()) {
        CorePStateTableWriter::writePStateMaxVals(tables, written, cleared);
        moveCoresOffUnselectable(tables);
    }
    return allDisabled;
}

// Combines the result of disableRemovedRegisters with the write failures the tables recorded
// themselves, and shows one message however many registers failed.
void warnUnlessSaved(QWidget* parent, const CorePStateTable::CorePStateTableList& tables, bool removedDisabled)
{
    bool failed = !removedDisabled;
    for (const CorePStateTable* table : tables) {
        const CorePStateTableBase* base = dynamic_cast<const CorePStateTableBase*>(table);
        failed = failed || (base && base->registerWriteFailed());
    }
    if (failed)
        MessageBoxes::warning(parent, "Cannot save PStates",
                              "A PState register could not be written; the registers do not hold the saved PStates. "
                              "The log names each register.",
                              QMessageBox::Ok);
}
} // namespace PStatePageSupport
