// The transition engine over every family preset: what the coordinator builds, where each
// core starts, and short runs in every synchronisation mode whose every move the machine
// confirms.

#include "tests/transition/CapturedLog.h"
#include "tests/transition/SimSystem.h"

#include "app/FamilyFactory.h"
#include "features/NBPStateTable.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "pstates/PStateEnumerator.h"
#include "pstates/PStateEnumeratorCadi.h"
#include "transition/AllComboTransitionSynchronizer.h"
#include "transition/CorePStateTransitioner.h"
#include "transition/CoreTransitioner.h"
#include "transition/PStateTransitionThread.h"
#include "transition/PStateUpOrderer.h"
#include "transition/SequentialTransitionSynchronizer.h"
#include "transition/SimultaneousTransitionSynchronizer.h"
#include "transition/SystemTransitioner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The values index MODE_NAMES and number the log files, so both lists have to keep the same order.
enum Mode { Unsynchronized, Simultaneous, Sequential, AllCombinations };
const char* const MODE_NAMES[] = {"unsynchronized", "simultaneous", "sequential", "all combinations"};

// The tests compare the whole sequence, so a step that is added, dropped or moved in the
// coordinator's log has to be changed here as well.
const Lines CORE_STEPS = {"Backing up registers", "Creating PStateTransitioner", "Creating blank PStates",
                          "Creating PStateTables", "Enumerating PStates", "Creating Core Transitioners",
                          "Creating Core Transitioners Complete", "Creating NBPStateTransitioner"};
const Lines NB_STEPS = {"Creating blank NBPStates", "Creating NBPStateTables", "Enumerating NBPStates",
                        "Creating Node NB Transitioners"};
const Lines MEMORY_STEPS = {"Creating blank MemoryPStates", "Creating MemoryPStateTables",
                            "Enumerating MemoryPStates"};

struct FamilyCase
{
    const char* preset;
    bool nb;                         // has the NB part
    bool memory;                     // has the memory part
    std::vector<size_t> domains;     // pairs per domain
    std::vector<size_t> unitDomains; // in compute-unit mode (Cadi and Mure), else empty
    uint32_t startFrequency;         // every core's state right after construction
    int nbTableCount;                // printed on standard output (Cadi, Mure), else -1
};

std::ostream& operator<<(std::ostream& out, const FamilyCase& c)
{
    return out << c.preset;
}

// Only the NB and memory blocks depend on the family; the line about the MemoryPStateTransitioner
// is expected even where there is no memory part. This makes 10 lines for taly, 14 for sorn and 17
// for mure.
Lines constructionSteps(const FamilyCase& c)
{
    Lines steps = CORE_STEPS;
    if (c.nb)
        steps.insert(steps.end(), NB_STEPS.begin(), NB_STEPS.end());
    steps.push_back("Creating MemoryPStateTransitioner");
    if (c.memory)
        steps.insert(steps.end(), MEMORY_STEPS.begin(), MEMORY_STEPS.end());
    steps.push_back("Creating NB Transitioners Complete");
    return steps;
}

// The coordinator's own lines, without the backup's register lines.
Lines stepsOf(const Lines& log)
{
    Lines steps;
    for (const std::string& line : log) {
        // The heading of the backup step shares its prefix with the register lines, so it has to
        // be let through by its full text.
        if (line.rfind("Backing up ", 0) != 0 || line == "Backing up registers")
            steps.push_back(line);
    }
    return steps;
}

// The sizes come in the order of the domains, so a comparison checks their number and order too.
std::vector<size_t> domainSizes(const SystemTransitioner& transitioner)
{
    std::vector<size_t> sizes;
    for (const TransitionDomain& domain : *transitioner.transitionDomains())
        sizes.push_back(domain.size());
    return sizes;
}

// The table's P0: its first enabled state that is not boosted.
const CorePState* tableP0(const CoreTransitioner& core)
{
    // Boosted and disabled entries are passed over, so P0 need not be the table's first entry.
    // Null means that no entry qualifies.
    for (const CorePState* pstate : core.pstateTable()->pstates) {
        if (pstate->isEnabled() && !pstate->isBoosted())
            return pstate;
    }
    return nullptr;
}

PStateEnumeratorCadi& cadiEnumerator()
{
    // The Mure case switches its mode through this enumerator too. A failed cast throws, so that
    // the test reports an error instead of using a null reference.
    PStateEnumeratorCadi* enumerator = dynamic_cast<PStateEnumeratorCadi*>(PStateEnumerator::forFamily(CPUFeatures::Cadi));
    if (!enumerator)
        throw std::runtime_error("no Cadi enumerator");
    return *enumerator;
}

// Puts the Cadi enumerator back into per-CPU mode whatever the test did.
struct CoreModeAfterwards
{
    // A destructor also runs when an ASSERT leaves the test early. Without it the compute-unit
    // mode would last into later tests of the same process and change their domains.
    ~CoreModeAfterwards() { cadiEnumerator().resetForTests(); }
};

Lines fileLines(const std::string& path)
{
    // A file that cannot be opened gives no lines, because the first getline fails.
    std::ifstream in(path);
    Lines lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

Lines fields(const std::string& row)
{
    Lines result;
    std::stringstream in(row);
    for (std::string field; std::getline(in, field, ',');)
        result.push_back(field);
    // getline reports no empty field after a final comma: "a,b," would give two fields instead of
    // three. An empty field in the middle needs no such help.
    if (!row.empty() && row.back() == ',')
        result.push_back(std::string());
    return result;
}

// The rows of every core's log of the run, header excluded.
std::vector<Lines> rowsOf(SystemTransitioner& transitioner)
{
    std::vector<Lines> rows;
    for (CoreTransitioner* core : transitioner.coreTransitioners()) {
        Lines lines = fileLines(core->thread().logPath());
        // A core whose file is still empty adds an empty list, so that the result keeps one entry
        // per core in the cores' order. The check also keeps begin() + 1 from running past the end
        // of an empty vector.
        rows.push_back(lines.empty() ? Lines() : Lines(lines.begin() + 1, lines.end()));
    }
    return rows;
}

// Complete rows only: a thread may be stopped between the two halves of its last row.
size_t completeRows(const Lines& rows)
{
    size_t n = 0;
    // A row has four fields; as the tests use them, the second is the target, the third the state
    // found and the fourth P or F. A row cut off halfway has fewer and is not counted.
    for (const std::string& row : rows)
        n += fields(row).size() == 4 ? 1 : 0;
    return n;
}

size_t totalRows(SystemTransitioner& transitioner)
{
    size_t total = 0;
    for (const Lines& rows : rowsOf(transitioner))
        total += completeRows(rows);
    return total;
}

// Null stands for the unsynchronised mode. The simultaneous synchroniser needs only the number of
// cores, the other two the cores themselves.
PStateTransitionSynchronizer* synchronizerFor(Mode mode, const std::vector<CoreTransitioner*>& cores)
{
    switch (mode) {
    case Simultaneous: return new SimultaneousTransitionSynchronizer(static_cast<int>(cores.size()), nullptr);
    case Sequential: return new SequentialTransitionSynchronizer(cores);
    case AllCombinations: return new AllComboTransitionSynchronizer(cores);
    default: return nullptr;
    }
}

// A logged run in the mode until the cores together logged `rows` complete rows.
bool loggedRun(SystemTransitioner& transitioner, const QTemporaryDir& dir, Mode mode, size_t rows)
{
    // A core without an orderer refuses to start, so each one gets its orderer before executeAll.
    for (CoreTransitioner* core : transitioner.coreTransitioners())
        core->setOrderer(new PStateUpOrderer(core));
    // The mode's number is part of the name, so the rows of one mode are not counted for the next.
    transitioner.setLogFilePath(dir.filePath(QString("run%1.csv").arg(int(mode))).toStdString());
    transitioner.executeAll(synchronizerFor(mode, transitioner.coreTransitioners()));
    // The loop normally ends with the row count; the 60 seconds only keep a stuck run from hanging
    // the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && totalRows(transitioner) < rows)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    transitioner.stopAll(false);
    // Counted again after the stop, so the answer covers all that was written, whichever condition
    // ended the loop.
    return totalRows(transitioner) >= rows;
}

class EngineOnFamily : public ::testing::TestWithParam<FamilyCase>
{
};

} // namespace

TEST_P(EngineOnFamily, BuildsTheFamilysPartsAndDomains)
{
    const FamilyCase& c = GetParam();
    // Declared first and so destroyed last: the mode goes back only after the transitioner and the
    // system are gone.
    CoreModeAfterwards coreMode;
    SimSystem system(c.preset);
    system.machine().setTracing(false);
    std::unique_ptr<SystemTransitioner> transitioner;
    Lines log;
    std::string out;
    {
        // Both captures cover the construction alone. The inner block ends the log capture before
        // the checks begin.
        CapturedDebugLog captured;
        testing::internal::CaptureStdout();
        transitioner.reset(new SystemTransitioner(&system.accessor(), CorePStateTable::Auto));
        out = testing::internal::GetCapturedStdout();
        log = captured.lines();
    }
    EXPECT_EQ(stepsOf(log), constructionSteps(c));
    // For -1 the line must be missing altogether, so a family that prints any count fails too.
    if (c.nbTableCount >= 0)
        EXPECT_NE(out.find("Size of NB PState Tables:" + std::to_string(c.nbTableCount) + "\n"), std::string::npos) << out;
    else
        EXPECT_EQ(out.find("Size of NB PState Tables:"), std::string::npos) << out;
    EXPECT_EQ(domainSizes(*transitioner), c.domains);
    EXPECT_EQ(transitioner->nbTransitioners().empty(), !c.nb);
    EXPECT_EQ(transitioner->memoryTransitioners().empty(), !c.memory);

    // Each column starts with exactly one lit button: the core's current state is its
    // table's P0.
    for (CoreTransitioner* core : transitioner->coreTransitioners()) {
        const CorePState* p0 = tableP0(*core);
        ASSERT_NE(p0, nullptr);
        EXPECT_EQ(p0->frequency(), c.startFrequency);
        CorePState* current = core->current();
        ASSERT_NE(current, nullptr);
        // The frequency alone would not do, because different FID and DID pairs can give the same
        // one; the VID does not show in it at all.
        EXPECT_EQ(current->fid(), p0->fid());
        EXPECT_EQ(current->did(), p0->did());
        EXPECT_EQ(current->vid(), p0->vid());
        EXPECT_EQ(current->frequency(), c.startFrequency);
    }

    if (!c.unitDomains.empty()) {
        // Changing the mode does not rearrange the domains that exist. They follow it once the
        // core transitioners are created again.
        cadiEnumerator().setComputeUnitMode(1);
        transitioner->createCoreTransitioners();
        EXPECT_EQ(domainSizes(*transitioner), c.unitDomains);
    }
}

TEST_P(EngineOnFamily, EveryMoveOfAShortRunIsConfirmedInEveryMode)
{
    const FamilyCase& c = GetParam();
    SimSystem system(c.preset);
    system.machine().setTracing(false);
    SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
    const size_t cores = transitioner.coreTransitioners().size();
    QTemporaryDir dir;
    // All four runs use the same transitioner, so each mode takes over the cores where the
    // previous one left them.
    for (Mode mode : {Unsynchronized, Simultaneous, Sequential, AllCombinations}) {
        SCOPED_TRACE(MODE_NAMES[mode]);
        // The rows are counted over all cores together: cadi with its 8 cores needs 16, which does
        // not promise two from each core.
        ASSERT_TRUE(loggedRun(transitioner, dir, mode, 2 * cores));
        for (const Lines& rows : rowsOf(transitioner)) {
            for (const std::string& row : rows) {
                const Lines f = fields(row);
                if (f.size() < 4)
                    continue;  // the half row of a stopped thread
                EXPECT_EQ(f[3], "P") << row;
                // The state read back has to be the one asked for, so a row marked P with another
                // state fails as well.
                EXPECT_EQ(f[2], f[1]) << row;
            }
        }
    }
}

// In compute-unit mode each domain halves, since two cores form one unit: cadi goes from 8 to 4,
// and each of the four domains of cadi-64 from 16 to 8. An empty second list skips that part of
// the test.
INSTANTIATE_TEST_SUITE_P(
    Presets, EngineOnFamily,
    ::testing::Values(FamilyCase{"taly", false, false, {2}, {}, 2100, -1},
                      FamilyCase{"taly-fmax", false, false, {2}, {}, 2100, -1},
                      FamilyCase{"brix", false, false, {1}, {}, 2200, -1},
                      FamilyCase{"sorn", true, false, {4}, {}, 2900, -1},
                      FamilyCase{"pirk", true, false, {2}, {}, 1600, -1},
                      FamilyCase{"pirk2", true, false, {2}, {}, 1600, -1},
                      FamilyCase{"cadi", true, false, {8}, {4}, 3600, 1},
                      FamilyCase{"cadi-2node", true, false, {16}, {8}, 3600, 2},
                      FamilyCase{"cadi-64", true, false, {16, 16, 16, 16}, {8, 8, 8, 8}, 3600, 8},
                      FamilyCase{"mure", true, true, {4}, {2}, 3800, 1}),
    [](const ::testing::TestParamInfo<FamilyCase>& info) {
        std::string name = info.param.preset;
        for (char& ch : name)
            if (ch == '-')
                ch = '_';
        return name;
    });

// Without the number of boosted P-states (D18F4x15C) no software P-state number says which
// register a core reaches: the core driver asks nothing of a core and reads no state through it.
TEST(EngineOnFamilies, AnUnreadBoostedCountAsksNothingOfACore)
{
    for (const char* preset : {"vesk", "sorn", "pirk", "cadi", "mure"}) {
        SCOPED_TRACE(preset);
        SimSystem system(preset);
        // The tables are fetched before the fault is added, so the target is an ordinary P-state
        // and only the driver meets the unreadable register.
        CorePStateTable::CorePStateTableList& tables = system.tables();
        ASSERT_GE(tables.front()->pstates.size(), 2u);
        CorePState& target = *tables.front()->pstates.at(1);
        system.machine().addFault(sim::Fault::pci(0, 4, 0x15C, sim::Access::Read));
        std::unique_ptr<CorePStateTransitioner> driver(
            FamilyFactory<CorePStateTransitioner, SystemAccessor>::createForSystem(system.accessor(), system.accessor()));
        ASSERT_TRUE(driver);
        // Drops what making the driver did, so that only the two calls below are judged.
        system.machine().clearTrace();
        EXPECT_FALSE(driver->transition(target, false));
        EXPECT_FALSE(driver->readCurrent(target));
        // Only MSR writes count as asking something of a core; the check lets reads pass.
        for (const sim::TraceEntry& entry : system.machine().trace())
            EXPECT_FALSE(entry.write && entry.space == sim::Space::Msr) << std::hex << entry.reg;
    }
}

// Brix runs by node: the one core of the node steps through the generated table, and each
// row names its target by FID and VID.
TEST(EngineOnBrix, ALoggedRunNamesTheTargetsByFidAndVid)
{
    SimSystem system("brix");
    system.machine().setTracing(false);
    SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
    ASSERT_EQ(transitioner.coreTransitioners().size(), 1u);
    QTemporaryDir dir;
    // One core steps through four states, so eight rows are two full rounds and each target has to
    // turn up.
    ASSERT_TRUE(loggedRun(transitioner, dir, Unsynchronized, 8));
    std::set<std::string> targets;
    const std::vector<Lines> rows = rowsOf(transitioner);
    for (const std::string& row : rows.front()) {
        const Lines f = fields(row);
        if (f.size() < 4)
            continue;
        targets.insert(f[1]);
        EXPECT_EQ(f[2], f[1]) << row;
        EXPECT_EQ(f[3], "P") << row;
    }
    // The set removes the repeats, so the order of the targets and the number of rounds do not
    // matter here.
    EXPECT_EQ(targets, (std::set<std::string>{"0xe/0xa", "0xc/0xa", "0xa/0xa", "0x2/0xa"}));
}

// Sorn's automatic mode lets the cores choose the boosted state too.
TEST(EngineOnSorn, AutomaticModeRaisesTheSelectableCount)
{
    SimSystem system("sorn");
    SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
    // The counts are kept per core, so that the way back to manual mode is checked against where
    // each core started.
    std::vector<int> before;
    for (CoreTransitioner* core : transitioner.coreTransitioners())
        before.push_back(core->selectableCount());
    transitioner.setAutomaticMode(true);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(transitioner.coreTransitioners()[i]->selectableCount(), before[i] + 1);
        EXPECT_TRUE(transitioner.coreTransitioners()[i]->isAutomatic());
    }
    transitioner.setAutomaticMode(false);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(transitioner.coreTransitioners()[i]->selectableCount(), before[i]);
}

TEST(EngineOnCadi, AutomaticModeIsRefused)
{
    SimSystem system("cadi");
    SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
    // The capture starts after the construction, so that its lines hold only what the refused call
    // logs.
    CapturedDebugLog log;
    try {
        transitioner.setAutomaticMode(true);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Incorrect mode attempted");
    }
    const Lines lines = log.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Set Automatic tried in a family other than Sorn and Pirk."),
              lines.end());
    // The refusal has to come before any core is switched; a core changed ahead of the exception
    // would show here.
    for (CoreTransitioner* core : transitioner.coreTransitioners())
        EXPECT_FALSE(core->isAutomatic());
}

// A failed move whose state cannot be read back either leaves the result field empty.
TEST(EngineOnCadi, AFailedStatusReadGivesAFailureRowWithoutAState)
{
    constexpr uint32_t C001_0071 = 0xC0010071u;  // status of the boost-aware source
    SimSystem system("cadi");
    system.machine().setTracing(false);
    SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
    // Added after the construction, so the cores found their starting states normally and only the
    // run meets the fault.
    system.machine().addFault(sim::Fault::msr(C001_0071, sim::Access::Read));
    QTemporaryDir dir;
    ASSERT_TRUE(loggedRun(transitioner, dir, Unsynchronized, 8));
    size_t failures = 0;
    for (const Lines& rows : rowsOf(transitioner)) {
        for (const std::string& row : rows) {
            const Lines f = fields(row);
            if (f.size() < 4)
                continue;
            EXPECT_FALSE(f[1].empty()) << row;
            // The empty third field still counts as a field: a row ending in "target,,F" has four,
            // so completeRows accepts it.
            EXPECT_EQ(f[2], "") << row;
            EXPECT_EQ(f[3], "F") << row;
            ++failures;
        }
    }
    // Makes sure that the loop above checked real rows. loggedRun waits for complete rows whatever
    // their result, so all eight have to be failures.
    EXPECT_GE(failures, 8u);
}

// All NB P-states, disabled ones included: four per node.
TEST(EngineOnCadi, LoadingAllNBPStatesGivesFourPerNode)
{
    for (const char* preset : {"cadi", "cadi-2node"}) {
        SCOPED_TRACE(preset);
        SimSystem system(preset);
        SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
        const size_t nodes = transitioner.nbTransitioners().size();
        ASSERT_GE(nodes, 1u);
        for (const NBPStateTable* table : *transitioner.nbPStateTables())
            EXPECT_EQ(table->size(), 2u);
        ASSERT_TRUE(transitioner.loadNBPStates(true));
        // Loading again replaces the tables; if it added to them, there would be more tables than
        // nodes.
        ASSERT_EQ(transitioner.nbPStateTables()->size(), nodes);
        for (const NBPStateTable* table : *transitioner.nbPStateTables())
            EXPECT_EQ(table->size(), 4u);
        EXPECT_EQ(transitioner.nbTransitioners().size(), nodes);
        // Going back has to drop the disabled states again, from four to two per node. The tables
        // are fetched anew after each load, since the earlier list may no longer hold.
        ASSERT_TRUE(transitioner.loadNBPStates(false));
        for (const NBPStateTable* table : *transitioner.nbPStateTables())
            EXPECT_EQ(table->size(), 2u);
    }
}
