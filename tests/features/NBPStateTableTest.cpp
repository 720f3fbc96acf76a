// NB P-state tables, their list factories and the blank-state and driver factories.

#include "app/FamilyFactory.h"
#include "features/NBPStateCadi.h"
#include "features/NBPStateMure.h"
#include "features/NBPStateSornPirk.h"
#include "features/NBPStateTable.h"
#include "features/NBPStateTableCadi.h"
#include "features/NBPStateTableListFactoryParam.h"
#include "features/NBPStateTableMure.h"
#include "features/NBPStateTableSornPirk.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "tests/features/NBTestMachine.h"
#include "tests/support/SimulatedPlatform.h"
#include "transition/NBPStateTransitioner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

typedef FamilyFactory<NBPState::NBPStateList, SystemAccessor> BlankListRegistry;
// The table lists take a parameter object instead of a bare accessor, because their factories also
// need the mode that selects the states to keep.
typedef FamilyFactory<NBPStateTable::NBPStateTableList, NBPStateTableListFactoryParam> TableListRegistry;
typedef FamilyFactory<NBPStateTransitioner, SystemAccessor> DriverRegistry;

// Takes ownership of the raw list the factory returns. The pointer is null when the machine has no
// NB P-states, which the tests check separately from a list holding an empty table.
std::unique_ptr<NBPStateTable::NBPStateTableList> tablesOf(SimulatedPlatform& platform, int mode)
{
    return std::unique_ptr<NBPStateTable::NBPStateTableList>(
        TableListRegistry::createForSystem(platform.accessor(), NBPStateTableListFactoryParam(&platform.accessor(), mode)));
}

// Keeps the order of the table, so a comparison with an expected list checks both the selection
// and the order. An empty table gives an empty vector.
std::vector<std::string> names(const NBPStateTable& table)
{
    std::vector<std::string> result;
    for (const NBPState* state : table)
        result.push_back(state->name());
    return result;
}

TEST(NBPStateTableSornPirk, PresentWithD18F6x90Bit31)
{
    SimulatedPlatform platform("sorn");
    std::unique_ptr<NBPState::NBPStateList> blanks(BlankListRegistry::createForSystem(platform.accessor(), platform.accessor()));
    ASSERT_TRUE(blanks);
    ASSERT_EQ(1u, blanks->size());
    // Compares pointers: the blank state refers to the topology's own node, not to a copy.
    EXPECT_EQ(platform.topology().nodes().front(), blanks->front()->node());
    std::unique_ptr<NBPStateTable::NBPStateTableList> tables = tablesOf(platform, 2);
    ASSERT_TRUE(tables);
    ASSERT_EQ(1u, tables->size());
    EXPECT_EQ((std::vector<std::string>{"NBP0", "NBP1"}), names(*tables->front()));
    std::unique_ptr<NBPStateTransitioner> driver(DriverRegistry::createForSystem(platform.accessor(), platform.accessor()));
    EXPECT_TRUE(driver);
}

TEST(NBPStateTableSornPirk, AbsentWithoutD18F6x90Bit31OrWhenItCannotBeRead)
{
    sim::Profile profile = sim::Profile::preset("pirk");
    // Bit 31 is clear in 0x00003410. It is set in the profile because the platform is created from
    // the profile afterwards.
    profile.setNodePciAll(6, 0x90, 0x00003410);
    {
        SimulatedPlatform platform(profile);
        EXPECT_FALSE(std::unique_ptr<NBPState::NBPStateList>(
            BlankListRegistry::createForSystem(platform.accessor(), platform.accessor())));
        EXPECT_FALSE(tablesOf(platform, 0));
        EXPECT_FALSE(std::unique_ptr<NBPStateTransitioner>(
            DriverRegistry::createForSystem(platform.accessor(), platform.accessor())));
        // Constructed directly, past the factory that returned null. The table itself must then be
        // empty, and applying it reports false although there was nothing to write.
        NBPStateTableSornPirk table(&platform.accessor(), platform.topology().nodes().front());
        EXPECT_TRUE(table.empty());
        EXPECT_FALSE(table.apply());
    }
    SimulatedPlatform platform("pirk");
    // A failed read counts as an absent bit, so the tables and the driver are refused in the same
    // way as above.
    platform.machine().addFault(sim::Fault::pci(0, 6, 0x90, sim::Access::Read));
    EXPECT_FALSE(tablesOf(platform, 0));
    EXPECT_FALSE(std::unique_ptr<NBPStateTransitioner>(
        DriverRegistry::createForSystem(platform.accessor(), platform.accessor())));
}

// The same register value is tried under several modes. Mode 0 takes the states named by the two
// fields of D18F5x170, mode 1 yields the enabled ones, mode 2 yields all four and mode 3 none.
struct ModeCase
{
    const char* preset;
    uint32_t d18f5x170;
    int mode;
    std::vector<std::string> expected;
};

void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.preset << " D18F5x170 " << std::hex << c.d18f5x170;
}

class NBPStateTableModes : public ::testing::TestWithParam<ModeCase>
{
};

// cadi and mure: NBP0 and NBP1 enabled, NBP2 and NBP3 not.
TEST_P(NBPStateTableModes, KeepWhatTheModeSelects)
{
    const ModeCase& c = GetParam();
    sim::Profile profile = sim::Profile::preset(c.preset);
    // Applied to all nodes, so on cadi-2node both tables are built from the same fields.
    profile.setNodePciAll(5, 0x170, c.d18f5x170);
    SimulatedPlatform platform(profile);
    std::unique_ptr<NBPStateTable::NBPStateTableList> tables = tablesOf(platform, c.mode);
    ASSERT_TRUE(tables);
    ASSERT_EQ(platform.topology().nodes().size(), tables->size());
    EXPECT_EQ(c.expected, names(*tables->front()));
    // Table i belongs to node i, and its states must point to that node. Only the first table's
    // names are compared above, but this check covers every table.
    for (size_t i = 0; i < tables->size(); ++i) {
        for (const NBPState* state : *(*tables)[i])
            EXPECT_EQ(platform.topology().nodes()[i], state->node());
    }
}

// In binary 0x09 is 00001001, so bits 4:3 read 01 and bits 7:6 read 00. In the same way 0x58 is
// 01011000, with 11 in bits 4:3 and 01 in bits 7:6.
const uint32_t ACTIVE_1_AND_0 = 0x09;       // [4:3] 1, [7:6] 0
const uint32_t ACTIVE_2_AND_2 = 0x90;       // [4:3] 2, [7:6] 2
const uint32_t ACTIVE_3_AND_1 = 0x58;       // [4:3] 3, [7:6] 1

// Two fields naming the same state give it once, as the value with 2 and 2 shows. The value with 3
// and 1 comes out as NBP1, NBP3, by index and not by field. NBP2 is kept in mode 0 although it is
// not enabled.
INSTANTIATE_TEST_SUITE_P(Modes, NBPStateTableModes, ::testing::Values(
    ModeCase{"cadi", ACTIVE_1_AND_0, 0, {"NBP0", "NBP1"}},
    ModeCase{"cadi", ACTIVE_2_AND_2, 0, {"NBP2"}},
    ModeCase{"cadi", ACTIVE_3_AND_1, 0, {"NBP1", "NBP3"}},
    ModeCase{"cadi", ACTIVE_1_AND_0, 1, {"NBP0", "NBP1"}},
    ModeCase{"cadi", ACTIVE_1_AND_0, 2, {"NBP0", "NBP1", "NBP2", "NBP3"}},
    ModeCase{"cadi", ACTIVE_1_AND_0, 3, {}},
    ModeCase{"cadi-2node", ACTIVE_2_AND_2, 0, {"NBP2"}},
    ModeCase{"mure", ACTIVE_2_AND_2, 0, {"NBP2"}},
    ModeCase{"mure", ACTIVE_1_AND_0, 1, {"NBP0", "NBP1"}},
    ModeCase{"mure", ACTIVE_1_AND_0, 2, {"NBP0", "NBP1", "NBP2", "NBP3"}},
    ModeCase{"mure", ACTIVE_1_AND_0, 3, {}}));

TEST(NBPStateListFactories, OneBlankStatePerNodeOnCadi)
{
    SimulatedPlatform platform("cadi-2node");
    std::unique_ptr<NBPState::NBPStateList> blanks(BlankListRegistry::createForSystem(platform.accessor(), platform.accessor()));
    ASSERT_TRUE(blanks);
    ASSERT_EQ(2u, blanks->size());
    EXPECT_EQ(0, (*blanks)[0]->node()->id);
    EXPECT_EQ(1, (*blanks)[1]->node()->id);
    // The blanks must be of the family's own class, not just some NBPState.
    EXPECT_TRUE(dynamic_cast<NBPStateCadi*>((*blanks)[1]));
    EXPECT_TRUE(std::unique_ptr<NBPStateTransitioner>(DriverRegistry::createForSystem(platform.accessor(), platform.accessor())));
}

TEST(NBPStateWrite, SornPirkWritesOnlyTheVid)
{
    SimulatedPlatform platform("sorn");
    sim::Machine& machine = platform.machine();
    NBPStateTableSornPirk table(&platform.accessor(), platform.topology().nodes().front());
    NBPStateSornPirk& nbp0 = dynamic_cast<NBPStateSornPirk&>(*table[0]);
    NBPStateSornPirk& nbp1 = dynamic_cast<NBPStateSornPirk&>(*table[1]);
    // Both the VID and the divisor id are changed in memory, but only the VID may reach the
    // registers. NBP0 lives in D18F3xDC and NBP1 in D18F6x90.
    nbp0.setVid(30);
    nbp0.setDivisorId(20);
    nbp1.setVid(40);
    nbp1.setDivisorId(20);
    ASSERT_TRUE(table.apply());
    // VID 30 shifted left by 12 is 0x1E000, and 0xC00000 is the old divisor id 12 shifted left by
    // 20. An id of 20 would have given 0x1400000 there.
    EXPECT_EQ(0x00C1E400u, machine.peekNode(0, 3, 0xDC));
    // VID 40 is 0x28 in bits 8 and up. The low 0x10 is the old divisor id 16, and bit 31, which
    // marks the P-states as present, survives.
    EXPECT_EQ(0x80002810u, machine.peekNode(0, 6, 0x90));
    NBPStateSornPirk reread(&platform.accessor(), 0, platform.topology().nodes().front());
    EXPECT_EQ(30, reread.vid());
    EXPECT_EQ(12, reread.divisorId());
}

TEST(NBPStateWrite, CadiRoundTripsEveryField)
{
    SimulatedPlatform platform("cadi-2node");
    const Node* node1 = platform.topology().nodes()[1];
    // Mode 2 keeps all four states. NBP2 is not enabled in the preset, so the index 2 used below
    // depends on it.
    NBPStateTableCadi table(&platform.accessor(), node1, 2);
    NBPStateCadi& nbp2 = dynamic_cast<NBPStateCadi&>(*table[2]);
    nbp2.setFid(9);
    nbp2.setDid(1);
    nbp2.setVid(50);
    nbp2.setFlag(1);
    nbp2.setEnable(1);
    ASSERT_TRUE(table.apply());
    // FID 9 goes to bit 1 and up, DID 1 to bit 7 and VID 50 to bit 10 and up, with the flag and
    // the enable bit at 17 and 0. Together this is 0x2C893.
    EXPECT_EQ((1u << 17) | (50u << 10) | (1u << 7) | (9u << 1) | 1u, platform.machine().peekNode(1, 5, 0x168));
    // The same register on node 0 must stay untouched, which shows that the write goes to the
    // state's own node.
    EXPECT_EQ(0u, platform.machine().peekNode(0, 5, 0x168));
    NBPStateCadi reread(&platform.accessor(), 2, node1);
    // Equality does not look at the VID, the flag or the enable bit, so these are checked one by
    // one below.
    EXPECT_TRUE(reread == nbp2);
    EXPECT_EQ(50, reread.vid());
    EXPECT_EQ(1, reread.flag());
    EXPECT_EQ(1, reread.enable());
}

TEST(NBPStateWrite, MureSplitsTheVidAndKeepsOtherBits)
{
    sim::Profile profile = sim::Profile::preset("mure");
    // Bit 30 belongs to none of the fields the test sets. It is planted here to show that a write
    // merges into the register instead of replacing it.
    profile.setNodePciAll(5, 0x164, 0x0000B015 | (1u << 30));
    SimulatedPlatform platform(profile);
    NBPStateTableMure table(&platform.accessor(), platform.topology().nodes().front(), 0);
    NBPStateMure& nbp1 = dynamic_cast<NBPStateMure&>(*table[1]);
    nbp1.setVid(81);
    nbp1.setFid(40);
    nbp1.setFlag(1);
    ASSERT_TRUE(table.apply());
    // VID 81 is 2 * 40 + 1, so 40 goes to bits 16:10 and the remaining 1 to bit 21. The enable bit
    // was already set in 0xB015 and is kept.
    EXPECT_EQ((1u << 30) | (1u << 21) | (1u << 18) | (40u << 10) | (40u << 1) | 1u,
              platform.machine().peekNode(0, 5, 0x164));
    NBPStateMure reread(&platform.accessor(), 1, platform.topology().nodes().front());
    EXPECT_EQ(81, reread.vid());
    EXPECT_EQ(40, reread.fid());
}

TEST(NBPStateWrite, AFailedWriteMakesApplyFalseAndAFailedReadWritesNothing)
{
    SimulatedPlatform platform("cadi");
    sim::Machine& machine = platform.machine();
    NBPStateTableCadi table(&platform.accessor(), platform.topology().nodes().front(), 0);
    machine.addFault(sim::Fault::pci(0, 5, 0x160, sim::Access::Write));
    EXPECT_FALSE(table.apply());
    machine.clearFaults();
    // The table was read without trouble when it was created. This fault therefore hits the read
    // that each write makes first to preserve the register's other bits.
    machine.addFault(sim::Fault::pci(0, 5, 0x164, sim::Access::Read));
    machine.clearTrace();
    EXPECT_FALSE(table.apply());
    // NBP0 is read and written back with its old value. NBP1 ends at its failed read, with no
    // write after it.
    EXPECT_EQ((std::vector<std::string>{"R 18 5:160 = 0000800D", "W 18 5:160 = 0000800D",
                                        "R 18 5:164 = 00000000 failed"}),
              nbtest::nbTrace(machine));
}

TEST(NBPStateWrite, SornPirkStopsAtAFailedWrite)
{
    SimulatedPlatform platform("sorn");
    // NBP0 is written first, so when its register refuses the write, the one holding NBP1 must not
    // be attempted.
    platform.machine().addFault(sim::Fault::pci(0, 3, 0xDC, sim::Access::Write));
    NBPStateTableSornPirk table(&platform.accessor(), platform.topology().nodes().front());
    platform.machine().clearTrace();
    EXPECT_FALSE(table.apply());
    EXPECT_EQ(0, nbtest::countLines(nbtest::nbTrace(platform.machine()), "W 18 6:090"));
}

// A state whose register read failed holds zeros nobody read: its write refuses before any
// access, and so does a blank state's; the same state read again writes.
TEST(NBPStateWrite, AStateWhoseRegisterWasNotReadWritesNothing)
{
    struct Case
    {
        const char* preset;
        int function;
        uint16_t offset;
    };
    for (const Case& c : {Case{"sorn", 3, 0xDC}, Case{"pirk", 6, 0x90}, Case{"cadi", 5, 0x164}, Case{"mure", 5, 0x164}}) {
        SCOPED_TRACE(c.preset);
        SimulatedPlatform platform(c.preset);
        sim::Machine& machine = platform.machine();
        const Node* node = platform.topology().nodes().front();
        SystemAccessor* accessor = &platform.accessor();
        // Function 3 holds NBP0 of sorn, while the other three registers belong to NBP1.
        const uint8_t index = c.function == 3 ? 0 : 1;
        const std::string preset = c.preset;
        // Makes one state, writes it, and returns whether it had been read and whether the write
        // succeeded. A blank state has no index of its own, so setIndex points it at the same
        // register as the state that was read.
        auto writeOne = [&](bool blank) {
            if (preset == "cadi") {
                std::unique_ptr<NBPStateCadi> state(blank ? new NBPStateCadi(accessor, node)
                                                          : new NBPStateCadi(accessor, index, node));
                state->setIndex(index);
                return std::make_pair(state->wasRead(), state->write(accessor));
            }
            if (preset == "mure") {
                std::unique_ptr<NBPStateMure> state(blank ? new NBPStateMure(accessor, node)
                                                          : new NBPStateMure(accessor, index, node));
                state->setIndex(index);
                return std::make_pair(state->wasRead(), state->write(accessor));
            }
            std::unique_ptr<NBPStateSornPirk> state(blank ? new NBPStateSornPirk(accessor, node)
                                                          : new NBPStateSornPirk(accessor, index, node));
            state->setIndex(index);
            return std::make_pair(state->wasRead(), state->write(accessor));
        };
        const uint32_t before = machine.peekNode(0, c.function, c.offset);
        // The fault fires once, so it is used up by the first state's read. The blank state is
        // then refused with a readable register, purely because it was never read.
        machine.addFault(sim::Fault::pci(0, c.function, c.offset, sim::Access::Read, sim::Fault::Once));
        machine.clearTrace();
        EXPECT_EQ(writeOne(false), std::make_pair(false, false));
        EXPECT_EQ(writeOne(true), std::make_pair(false, false));
        EXPECT_EQ(0, nbtest::countLines(nbtest::nbTrace(machine), "W 18"));
        EXPECT_EQ(before, machine.peekNode(0, c.function, c.offset));
        // With the fault spent, the state is read properly and its write goes through. It puts
        // back the values it found, so the register still equals the earlier snapshot.
        EXPECT_EQ(writeOne(false), std::make_pair(true, true));
        EXPECT_EQ(before, machine.peekNode(0, c.function, c.offset));
    }
}

} // namespace
