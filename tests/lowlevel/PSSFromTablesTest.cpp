/*
 * Checks that P-state lists found in ACPI definition blocks reach the right processor. A test
 * starts a simulated machine with generated or fixture tables, reads them through FirstCpuMemory
 * into ACPITables, and asks PSS_generic and XPSS_generic for the entries of a CPU record. Objects
 * are matched to processors by position, those of the DSDT first and those of the SSDT after them.
 * A processor past the last object gets -1. The machine comes first in each test because the
 * memory and the tables are read from it.
 */
#include "lowlevel/ACPITables.h"
#include "lowlevel/PSS_generic.h"
#include "lowlevel/XPSS_generic.h"
#include "tests/lowlevel/AcpiTestSupport.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace acpitest;

namespace {

// The vesk preset's P-states after its boosted one, as its firmware would list them.
struct Expected {
    uint32_t frequency;
    // Expected in Status as well as in Control; it counts the listed states from 0.
    uint32_t control;
};
const Expected VESK_STATES[] = {{2800, 0}, {2100, 1}, {1600, 2}, {800, 3}};

}  // namespace

TEST(PSSFromTables, GeneratedObjectsServeEveryProcessorInOrder)
{
    // Two of the four processors are described in the DSDT and the other two in the SSDT, so the
    // object counts of 4 below are sums over both tables.
    sim::ScopedMachine machine(profileWith(QJsonObject{{"pss", true}, {"xpss", true},
                                                       {"dsdtProcessors", 2}}));
    FirstCpuMemory memory;
    ACPITables tables(&memory.memory);
    PSS_generic pss(tables);
    XPSS_generic xpss(tables);
    ASSERT_EQ(4, pss.objectCount());
    ASSERT_EQ(4, xpss.objectCount());

    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        std::unique_ptr<CPU> cpu = cpuRecord(index);
        std::vector<PSSEntry> entries;
        ASSERT_EQ(0, pss.get(cpu.get(), entries));
        // A fatal check, since the loop below indexes four entries without looking at the size
        // again.
        ASSERT_EQ(4u, entries.size());
        std::vector<XPSSEntry> extended;
        ASSERT_EQ(0, xpss.get(cpu.get(), extended));
        ASSERT_EQ(4u, extended.size());
        for (size_t s = 0; s < 4; ++s) {
            // Control 0 and 1 are written as Zero and One by the firmware compiler.
            EXPECT_EQ(VESK_STATES[s].frequency, entries[s].CoreFrequency);
            EXPECT_EQ(VESK_STATES[s].control, entries[s].Control);
            EXPECT_EQ(VESK_STATES[s].control, entries[s].Status);
            EXPECT_EQ(4u, entries[s].TransitionLatency);
            EXPECT_EQ(VESK_STATES[s].frequency, extended[s].CoreFrequency);
            ASSERT_EQ(8u, extended[s].Control.size());
            // XPSS carries the control value as an eight-byte buffer, least significant byte
            // first: bytes 03 00 00 00 00 00 00 00 stand for 3.
            EXPECT_EQ(VESK_STATES[s].control, XPSSEntry::littleEndianValue(extended[s].Control));
            EXPECT_EQ(8u, extended[s].StatusMask.size());
        }
    }

    // Index 4 is the first one past the four objects.
    std::unique_ptr<CPU> fifth = cpuRecord(4);
    std::vector<PSSEntry> untouched(1);
    // The marker shows that a failed get neither clears nor overwrites the caller's vector.
    untouched[0].Power = 77;
    EXPECT_EQ(-1, pss.get(fifth.get(), untouched));
    ASSERT_EQ(1u, untouched.size());
    EXPECT_EQ(77u, untouched[0].Power);
    std::vector<XPSSEntry> none;
    EXPECT_EQ(-1, xpss.get(fifth.get(), none));
}

TEST(PSSFromTables, DsdtObjectsComeBeforeSsdtObjects)
{
    QJsonArray states;
    states.append(QJsonObject{{"frequency", 1000}, {"control", 0}});
    sim::Profile profile = profileWith(QJsonObject{{"pss", true}, {"dsdtProcessors", 2},
                                                   {"states", states}});
    sim::ScopedMachine machine(profile);
    FirstCpuMemory memory;
    ACPITables tables(&memory.memory);
    // Each table is decoded by itself from its raw bytes to show its share, 2 objects in the DSDT
    // and 2 in the SSDT, before the combined count of 4 is checked.
    ASSERT_EQ(2u, PSS_generic::decode(tables.getTable("DSDT")->data.data(),
                                      tables.getTable("DSDT")->length).size());
    ASSERT_EQ(2u, PSS_generic::decode(tables.getTable("SSDT")->data.data(),
                                      tables.getTable("SSDT")->length).size());
    EXPECT_EQ(4, PSS_generic(tables).objectCount());
}

TEST(PSSFromTables, FixtureTableFileDecodesPerProcessor)
{
    sim::ScopedMachine machine(profileWith(QJsonObject{
        {"tables", QJsonArray{"ssdt-4cpu-pss-xpss.dat"}}}));
    FirstCpuMemory memory;
    ACPITables tables(&memory.memory);
    // With a single SSDT the position of an object in the fixture is also its position within the
    // SSDT part.
    ASSERT_EQ(1u, tables.getTables("SSDT").size());

    QFile file(fixtureDirectory() + "/ssdt-4cpu-pss-xpss.expected.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject expected = QJsonDocument::fromJson(file.readAll()).object();
    // One array per processor, in it one array per state, and in that the fields by position.
    const QJsonArray pssExpected = expected.value("_PSS").toArray();
    const QJsonArray xpssExpected = expected.value("XPSS").toArray();

    PSS_generic pss(tables);
    XPSS_generic xpss(tables);
    for (int index = 0; index < pssExpected.size(); ++index) {
        SCOPED_TRACE(index);
        std::unique_ptr<CPU> cpu = cpuRecord(index);
        std::vector<PSSEntry> entries;
        ASSERT_EQ(0, pss.get(cpu.get(), entries));
        const QJsonArray states = pssExpected.at(index).toArray();
        // The sizes must agree before the loop uses the fixture's index on the decoded entries.
        ASSERT_EQ(size_t(states.size()), entries.size());
        for (int s = 0; s < states.size(); ++s) {
            const QJsonArray v = states.at(s).toArray();
            // JSON numbers are doubles, which hold every 32-bit value exactly. toInt would return
            // its default for values above 7FFFFFFFh.
            EXPECT_EQ(uint32_t(v.at(0).toDouble()), entries[s].CoreFrequency);
            EXPECT_EQ(uint32_t(v.at(1).toDouble()), entries[s].Power);
            // Fields 4 and 5 are control and status; fields 2 and 3 of the fixture are not
            // compared here.
            EXPECT_EQ(uint32_t(v.at(4).toDouble()), entries[s].Control);
            EXPECT_EQ(uint32_t(v.at(5).toDouble()), entries[s].Status);
        }
        std::vector<XPSSEntry> extended;
        ASSERT_EQ(0, xpss.get(cpu.get(), extended));
        const QJsonArray xstates = xpssExpected.at(index).toArray();
        ASSERT_EQ(size_t(xstates.size()), extended.size());
        for (int s = 0; s < xstates.size(); ++s) {
            const QJsonArray v = xstates.at(s).toArray();
            EXPECT_EQ(uint32_t(v.at(0).toDouble()), extended[s].CoreFrequency);
            // The conversion from double is exact for control values up to 2^53.
            EXPECT_EQ(uint64_t(v.at(4).toDouble()),
                      XPSSEntry::littleEndianValue(extended[s].Control));
        }
    }
    // The number of lists is itself the first index without one: with lists 0 to 3 this asks for
    // processor 4.
    std::unique_ptr<CPU> beyond = cpuRecord(pssExpected.size());
    std::vector<PSSEntry> entries;
    EXPECT_EQ(-1, pss.get(beyond.get(), entries));
}

TEST(PSSFromTables, BrokenDefinitionBlocksGiveNoStates)
{
    // Each kind of damage gets its own machine and tables, so one variant cannot affect the other.
    for (const char* variant : {"truncatedAml", "hugeLength"}) {
        SCOPED_TRACE(variant);
        sim::ScopedMachine machine(profileWith(QJsonObject{
            {"pss", true}, {"xpss", true}, {"malformed", QJsonArray{variant}}}));
        FirstCpuMemory memory;
        ACPITables tables(&memory.memory);
        PSS_generic pss(tables);
        XPSS_generic xpss(tables);
        for (int index = 0; index < 4; ++index) {
            std::unique_ptr<CPU> cpu = cpuRecord(index);
            // Both vectors start empty for each processor, so any state found in them was decoded
            // from the damaged block.
            std::vector<PSSEntry> entries;
            std::vector<XPSSEntry> extended;
            // Either no object for the processor, or an empty one: both mean "no _PSS".
            if (pss.get(cpu.get(), entries) == 0) {
                EXPECT_TRUE(entries.empty());
            }
            if (xpss.get(cpu.get(), extended) == 0) {
                EXPECT_TRUE(extended.empty());
            }
        }
    }
}

// The named file exists but holds JSON instead of a table. The machine must not start at all,
// rather than start without the table.
TEST(PSSFromTables, BadTableFileIsAProfileError)
{
    sim::Profile profile = profileWith(QJsonObject{
        {"tables", QJsonArray{"ssdt-4cpu-pss-xpss.expected.json"}}});
    QString error;
    // Calls create directly because it reports failure through a null result and the error text,
    // which has to name the offending file.
    EXPECT_EQ(nullptr, sim::Machine::create(profile, &error));
    EXPECT_TRUE(error.contains("ssdt-4cpu-pss-xpss.expected.json")) << error.toStdString();
}

TEST(PSSFromTables, DsdtFileAndSsdtFileServeFourProcessors)
{
    sim::ScopedMachine machine(profileWith(QJsonObject{
        {"tables", QJsonArray{"dsdt-2cpu-pss.dat", "ssdt-2cpu-pss.dat"}}}));
    FirstCpuMemory memory;
    ACPITables tables(&memory.memory);
    PSS_generic pss(tables);

    // Indexed by processor: the first two lists belong to the DSDT file, the last two to the SSDT
    // file. The lengths 3 and 1 at the end show that lists may differ in size and are not mixed up
    // across the tables.
    const std::vector<std::vector<uint32_t>> frequencies = {
        {2000, 1000}, {2000, 1000}, {1800, 900, 600}, {1800}};
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        std::unique_ptr<CPU> cpu = cpuRecord(index);
        std::vector<PSSEntry> entries;
        ASSERT_EQ(0, pss.get(cpu.get(), entries));
        ASSERT_EQ(frequencies[index].size(), entries.size());
        for (size_t s = 0; s < entries.size(); ++s) {
            EXPECT_EQ(frequencies[index][s], entries[s].CoreFrequency);
            EXPECT_EQ(uint32_t(s), entries[s].Control);
            EXPECT_EQ(uint32_t(s), entries[s].Status);
        }
    }
    // The lambda limits the helper objects to this one check. It uses at(0), so an empty list
    // raises an exception that the test reports instead of reading past the end.
    EXPECT_EQ(15000u, [&] {
        std::vector<PSSEntry> entries;
        std::unique_ptr<CPU> cpu = cpuRecord(0);
        pss.get(cpu.get(), entries);
        return entries.at(0).Power;
    }());
    std::unique_ptr<CPU> fifth = cpuRecord(4);
    std::vector<PSSEntry> entries;
    EXPECT_EQ(-1, pss.get(fifth.get(), entries));
}

// Each processor's firmware lists the P-states after the boosted ones of its own node; Pirk2
// has none, whatever D18F4x15C holds.
TEST(PSSFromTables, EachProcessorSkipsTheBoostedStatesOfItsOwnNode)
{
    struct Case
    {
        const char* preset;
        int nodeWithoutBoost;  // -1: leave the nodes' counts as they are
        uint32_t boostControl; // written to every node first (0: keep)
        int processor;
        size_t entries;
    };
    // In the first two rows node 1 loses its boosted states. Processor 0 on node 0 still skips one
    // and lists 4, while processor 6 on node 1 skips none and lists 5. In the third row the
    // register is filled on every node and the count stays 3.
    const Case cases[] = {
        {"vesk-2node", 1, 0, 0, 4u},
        {"vesk-2node", 1, 0, 6, 5u},
        {"pirk2", -1, 0x8, 0, 3u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " processor " + std::to_string(c.processor));
        sim::Profile p = sim::Profile::preset(c.preset);
        p.acpi = QJsonObject{{"pss", true}};
        p.directory = fixtureDirectory();
        // The value for all nodes is written before the one for a single node; the other order
        // would overwrite the exception. Both have to be in the profile before the machine is
        // built from it.
        if (c.boostControl)
            p.setNodePciAll(4, 0x15C, c.boostControl);
        if (c.nodeWithoutBoost >= 0)
            p.setNodePci(c.nodeWithoutBoost, 4, 0x15C, 0);
        sim::ScopedMachine machine(p);
        FirstCpuMemory memory;
        ACPITables tables(&memory.memory);
        PSS_generic pss(tables);
        std::unique_ptr<CPU> cpu = cpuRecord(c.processor);
        std::vector<PSSEntry> entries;
        ASSERT_EQ(0, pss.get(cpu.get(), entries));
        EXPECT_EQ(c.entries, entries.size());
        // Numbering starts again at 0 after the skipped states: the first listed state has control
        // 0 even when a boosted one precedes it.
        for (size_t s = 0; s < entries.size(); ++s)
            EXPECT_EQ(s, entries[s].Control);
    }
}
