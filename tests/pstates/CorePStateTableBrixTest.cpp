/*
 * Checks the P-state tables that CorePStateTableBrix builds, using a simulated machine whose
 * registers and ACPI objects come from a profile. A test adjusts the brix preset, makes a
 * VeskTestSystem from it and hands the accessor and a CPU to the table, so the profile has to be
 * complete before the system exists. Without firmware entries the table generates its P-states
 * from the limits and the link frequency; with _PSS or XPSS entries it takes them from the control
 * words. The last tests go through the list factory and check which source it settles on.
 */
#include "lowlevel/PSSEntry.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePStateBrix.h"
#include "pstates/CorePStateTableBrix.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "tests/pstates/BrixTestProfiles.h"
#include "tests/pstates/VeskTestSystem.h"

#include "app/FamilyFactory.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

typedef CorePStateTable::CorePStateTableList TableList;
typedef FamilyFactory<TableList, CorePStateTableListFactoryParam> TableListFactory;

// These are link frequency codes, not MHz: in the cases below code 5 ends a table at 800 and code
// 6 at 1000.
constexpr uint32_t LINK_800 = 5;
constexpr uint32_t LINK_1000 = 6;
constexpr uint32_t LINK_WITHOUT_FREQUENCY = 0xA;

// Keeps the table's own order, so comparing the result with a list also checks that the fastest
// P-state comes first.
std::vector<uint32_t> frequencies(const CorePStateTable& table)
{
    std::vector<uint32_t> mhz;
    for (const CorePState* pstate : table.pstates)
        mhz.push_back(pstate->frequency());
    return mhz;
}

struct GeneratedCase {
    uint8_t maxFid;
    uint32_t linkCode;
    uint32_t extension;
    std::vector<uint32_t> mhz;
};

// The rows fit 800 + 100 * FID MHz: 14 gives 2200, 30 gives 3800 and 3 gives 1100. P-states go
// down from there in steps of 200, and the link frequency itself closes the table. FID 0 gives
// 800, which is below the link's 1000, so that table stays empty.
TEST(CorePStateTableBrix, GeneratedTables)
{
    const GeneratedCase cases[] = {
        {14, LINK_1000, 0, {2200, 2000, 1800, 1000}},
        {14, LINK_800, 0, {2200, 2000, 1800, 1600, 800}},
        {30, LINK_1000, 0, {3800, 3600, 3400, 3200, 3000, 2800, 1000}},
        {0, LINK_1000, 0, {}},
        // A link code without frequency counts as 0: stepped P-states only, none below 800.
        {14, LINK_WITHOUT_FREQUENCY, 1, {2200, 2000, 1800, 1600, 1400, 1200}},
        {3, LINK_WITHOUT_FREQUENCY, 1, {1100, 900}},
    };
    for (const GeneratedCase& c : cases) {
        VeskTestSystem system(brixtest::withLink(brixtest::withLimits(sim::Profile::preset("brix"), c.maxFid),
                                                 c.linkCode, c.extension));
        CorePStateTableBrix table(system.accessor(), system.cpu(0));
        EXPECT_EQ(c.mhz, frequencies(table)) << "maxFid " << int(c.maxFid) << " link " << c.linkCode;
        EXPECT_EQ(CorePStateTable::Generated, table.source);
        for (const CorePState* pstate : table.pstates) {
            // The voltage follows from the VID: 1.55 - 10 * 0.025 = 1.30.
            EXPECT_EQ(10, pstate->vid());
            EXPECT_DOUBLE_EQ(1.30, pstate->voltage());
        }
    }
}

TEST(CorePStateTableBrix, WithoutLinksOnlySteppedPStates)
{
    sim::Profile profile = sim::Profile::preset("brix");
    // Offset 0x34 holds the PCI capabilities pointer. With 0 there is no capability list in which
    // a link could be found, and the result equals that of a link code without frequency.
    profile.setNodePciAll(0, 0x34, 0);
    VeskTestSystem system(profile);
    CorePStateTableBrix table(system.accessor(), system.cpu(0));
    const std::vector<uint32_t> expected = {2200, 2000, 1800, 1600, 1400, 1200};
    EXPECT_EQ(expected, frequencies(table));
}

// FID 42 has no frequency, so maxFrequency() is 0. Generation then has to begin at the start
// frequency, as a table based on the 0 would be empty.
TEST(CorePStateTableBrix, MaxFidWithoutFrequencyStartsAtTheStartFrequency)
{
    VeskTestSystem system(brixtest::withLimits(sim::Profile::preset("brix"), 42));
    CorePStateTableBrix table(system.accessor(), system.cpu(0));
    EXPECT_EQ(0u, table.maxFrequency());
    EXPECT_EQ(2200u, table.startFrequency());
    ASSERT_FALSE(table.pstates.empty());
    EXPECT_EQ(2200u, table.pstates.front()->frequency());
}

TEST(CorePStateTableBrix, PresetLimits)
{
    VeskTestSystem system(sim::Profile::preset("brix"));
    CorePStateTableBrix table(system.accessor(), system.cpu(0));
    EXPECT_EQ(2200u, table.maxFrequency());
    EXPECT_DOUBLE_EQ(1.35, table.maxVoltage());
    // VIDs from 32 on go down in finer steps: 0.7625 - (63 - 32) * 0.0125 = 0.375.
    EXPECT_EQ(63, table.minVid());
    EXPECT_DOUBLE_EQ(0.375, table.minVoltage());
    EXPECT_EQ(2200u, table.startFrequency());
    EXPECT_DOUBLE_EQ(1.35, table.startVoltage());
    EXPECT_EQ(0, table.boostStateCount());
    // As frequencies these are 2200, 2000, 1800 and 1000, the same table as the first generated
    // case.
    const uint8_t fids[] = {0xe, 0xc, 0xa, 0x2};
    ASSERT_EQ(4u, table.pstates.size());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(fids[i], table.pstates[i]->fid());
}

// The preset reports 63 as the lowest-voltage VID; with revision 4 the limit is 30, or 1.55 - 30 *
// 0.025 = 0.80.
TEST(CorePStateTableBrix, RevisionFourTakesMinVidFromTheRegister)
{
    VeskTestSystem system(brixtest::withRevision(4));
    CorePStateTableBrix table(system.accessor(), system.cpu(0));
    EXPECT_EQ(30, table.minVid());
    EXPECT_DOUBLE_EQ(0.80, table.minVoltage());
}

// Brand 9 takes 0.100 V off the voltage of a VID. Code 2 alone would be 1.50, so the limit reads
// 1.40.
TEST(CorePStateTableBrix, BrandOffsetLimits)
{
    VeskTestSystem low(brixtest::withBrand(brixtest::withLimits(sim::Profile::preset("brix"), 14, 2), 9));
    EXPECT_DOUBLE_EQ(1.40, CorePStateTableBrix(low.accessor(), low.cpu(0)).maxVoltage());

    // The table rule leaves codes from 32 without the offset; the P-state rule does not.
    VeskTestSystem high(brixtest::withBrand(brixtest::withLimits(sim::Profile::preset("brix"), 14, 40), 9));
    CorePStateTableBrix table(high.accessor(), high.cpu(0));
    EXPECT_DOUBLE_EQ(0.6625, table.maxVoltage());
    CorePStateBrix pstate(high.accessor(), high.cpu(0));
    pstate.setVid(40);
    // The same code 40 gives 0.6625 in the table and 0.1 less here, so the two voltages must not
    // be compared directly.
    EXPECT_DOUBLE_EQ(0.5625, pstate.voltage());
    ASSERT_FALSE(table.pstates.empty());
    // Generated P-states use a VID two above the limit's code: 40 + 2 = 42.
    EXPECT_EQ(42, table.pstates.front()->vid());
}

TEST(CorePStateTableBrix, NeverWritesToHardware)
{
    VeskTestSystem system(sim::Profile::preset("brix"));
    std::vector<PSSEntry> entries(1);
    entries[0].Control = 0x9024298Cu;
    CorePStateTableBrix table(system.accessor(), system.cpu(0), entries);
    ASSERT_EQ(1u, table.pstates.size());
    // Building the table may access the machine, so the trace is emptied first. After that even a
    // read would fail the test.
    system.machine().clearTrace();
    for (CorePStateTable::Source source : {CorePStateTable::Pss, CorePStateTable::Msr, CorePStateTable::Generated})
        EXPECT_FALSE(table.writeToHardware(source));
    EXPECT_TRUE(system.machine().trace().empty());
}

// Both entries carry the control word 0x9024298C, lowest byte first. Only the four-byte form is
// taken; the eight-byte one is skipped without giving up the table.
TEST(CorePStateTableBrix, XpssEntriesOfTheWrongSizeAreLeftOut)
{
    VeskTestSystem system(sim::Profile::preset("brix"));
    std::vector<XPSSEntry> entries(2);
    entries[0].Control = {0x8C, 0x29, 0x24, 0x90};
    entries[0].Status = {0, 0, 0, 0};
    entries[1].Control = {0x8C, 0x29, 0x24, 0x90, 0, 0, 0, 0};
    entries[1].Status = {0, 0, 0, 0, 0, 0, 0, 0};
    CorePStateTableBrix table(system.accessor(), system.cpu(0), entries);
    EXPECT_EQ(1u, table.pstates.size());
    EXPECT_EQ(CorePStateTable::Xpss, table.source);
}

// The caller owns the list. An empty pointer means that no source allowed by the request gave
// tables.
std::unique_ptr<TableList> tables(VeskTestSystem& system, CorePStateTable::Source source, bool strict)
{
    CorePStateTableListFactoryParam param(&system.accessor(), source, strict, false);
    return std::unique_ptr<TableList>(TableListFactory::createForSystem(system.accessor(), param));
}

// Without strict, a source that yields nothing ends in generated tables. Strict forbids that,
// except when Generated itself is requested, and Custom gets no list either way.
TEST(CorePStateTableListFactoryBrix, FallsBackToGeneratedTables)
{
    VeskTestSystem system(sim::Profile::preset("brix"));
    for (CorePStateTable::Source source : {CorePStateTable::Auto, CorePStateTable::Msr,
                                           CorePStateTable::Fused, CorePStateTable::Pss}) {
        std::unique_ptr<TableList> list = tables(system, source, false);
        ASSERT_TRUE(list) << source;
        ASSERT_EQ(2u, list->size());
        EXPECT_EQ(CorePStateTable::Generated, list->front()->source);
        EXPECT_EQ(4u, list->front()->pstates.size());
    }
    EXPECT_FALSE(tables(system, CorePStateTable::Msr, true));
    EXPECT_FALSE(tables(system, CorePStateTable::Custom, false));
    EXPECT_TRUE(tables(system, CorePStateTable::Generated, true));
}

TEST(CorePStateTableListFactoryBrix, KeepsGeneratedTablesWithoutPStates)
{
    VeskTestSystem system(brixtest::withLimits(sim::Profile::preset("brix"), 0));
    std::unique_ptr<TableList> list = tables(system, CorePStateTable::Auto, false);
    ASSERT_TRUE(list);
    ASSERT_EQ(2u, list->size());
    EXPECT_TRUE(list->front()->pstates.empty());
    // The lookup gives null although the list does hold a table for this CPU, so callers must
    // check the result even when the list is not empty.
    EXPECT_EQ(nullptr, list->tableForCPU(system.cpu(0)));
}

// The low six bits of 9024298C are 0x0C, so the FID is 12 and the frequency 800 + 12 * 100 = 2000,
// in agreement with the state's own figure. The XPSS buffers are four bytes, the size that the
// table accepts.
TEST(CorePStateTableListFactoryBrix, FirmwareControlWordsComeFirst)
{
    sim::Profile profile = sim::Profile::preset("brix");
    QJsonObject acpi;
    acpi.insert("pss", true);
    acpi.insert("xpss", true);
    acpi.insert("xpssBufferSize", 4);
    QJsonObject state;
    state.insert("frequency", 2000);
    state.insert("power", 62000);
    state.insert("latency", 100);
    state.insert("busMasterLatency", 7);
    state.insert("control", "9024298C");
    state.insert("status", 0);
    acpi.insert("states", QJsonArray{state});
    profile.acpi = acpi;
    VeskTestSystem system(profile);
    std::unique_ptr<TableList> list = tables(system, CorePStateTable::Auto, false);
    ASSERT_TRUE(list);
    EXPECT_EQ(CorePStateTable::Pss, list->front()->source);
    ASSERT_EQ(1u, list->front()->pstates.size());
    EXPECT_EQ(2000u, list->front()->pstates.front()->frequency());
    std::unique_ptr<TableList> xpss = tables(system, CorePStateTable::Xpss, true);
    ASSERT_TRUE(xpss);
    EXPECT_EQ(12, xpss->front()->pstates.front()->fid());
}

} // namespace
