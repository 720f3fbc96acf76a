// Memory P-states of Mure on the simulated machine: decoding, the current state through the
// selected DRAM controller, the ordered set and the per-node holder.

#include "app/FamilyFactory.h"
#include "app/SystemFamily.h"
#include "features/MemoryPStateEnumerator.h"
#include "features/MemoryPStateEnumeratorException.h"
#include "features/MemoryPStateMure.h"
#include "features/MemoryPStateTable.h"
#include "features/MemoryPStateTableListFactoryParam.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/DramControllerPart.h"
#include "platform/sim/PStateModel.h"
#include "tests/support/SimulatedPlatform.h"
#include "transition/MemoryPStateOrderedSet.h"
#include "transition/MemoryPStateTransitioner.h"
#include "transition/NodeMemoryTransitioner.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int F1 = 1;
constexpr int F2 = 2;
constexpr int F3 = 3;
constexpr uint16_t D18F1x10C = 0x10C;
constexpr uint16_t D18F2x94 = 0x94;
constexpr uint16_t D18F2x2E0 = 0x2E0;
constexpr uint16_t D18F3xE8 = 0xE8;
constexpr uint32_t M1_CURRENT = 1;

// Puts a clock code into bits 24 and up of D18F2x2E0, the register whose bit 0 is M1_CURRENT. Code
// 6 together with the current bit gives 0x06000001.
uint32_t m1Code(uint32_t code) { return code << 24; }

// The memory part of a machine built as the transition engine builds it.
class MemorySetup
{
public:
    // Passing false clears bit 24 of D18F3xE8 and keeps its other bits. This happens before
    // build(), because the factories look at the machine when they are called.
    explicit MemorySetup(const QString& preset, bool memoryPStates = true) : platform(preset)
    {
        if (!memoryPStates)
            machine().pokeNode(0, F3, D18F3xE8, machine().peekNode(0, F3, D18F3xE8) & ~(1u << 24));
    }

    sim::Machine& machine() { return platform.machine(); }
    sim::DramControllerPart& dram()
    {
        // The cast is to a reference, so a machine with another kind of model throws std::bad_cast
        // here instead of handing on a null pointer.
        return *dynamic_cast<sim::PStateModel&>(machine().model()).part<sim::DramControllerPart>();
    }
    // Replaces the whole register rather than a single bit: it becomes 1 or 0, and whatever else
    // it held is cleared.
    void selectController1(bool selected) { machine().pokeNode(0, F1, D18F1x10C, selected ? 1 : 0); }

    // Builds every piece; false when a factory yields nothing.
    bool build()
    {
        SystemAccessor& accessor = platform.accessor();
        driver.reset(FamilyFactory<MemoryPStateTransitioner, SystemAccessor>::createForSystem(accessor, accessor));
        blanks.reset(FamilyFactory<MemoryPState::MemoryPStateList, SystemAccessor>::createForSystem(accessor, accessor));
        tables.reset(FamilyFactory<MemoryPStateTable::MemoryPStateTableList, MemoryPStateTableListFactoryParam>::
                         createForSystem(accessor, MemoryPStateTableListFactoryParam(&accessor, 0)));
        // The three factories have all run by now, so a test can still look at each result after a
        // false return. The pairs, the ordered set and the controller remain null in that case.
        if (!driver || !blanks || !tables)
            return false;
        // The tables and blanks are only lent through get() and stay owned by this class. A pair
        // holds the blank state first and the table second, the order in which init takes them.
        pairs.reset(MemoryPStateEnumerator::enumerateForFamily(systemFamily(accessor), accessor.topology(),
                                                               tables.get(), blanks.get()));
        orderedSet.reset(new MemoryPStateOrderedSet(*tables, 0));
        controller.reset(new NodeMemoryTransitioner(driver.get()));
        last = controller->init(pairs->at(0).first, pairs->at(0).second, orderedSet.get());
        return true;
    }

    // Needs a build() that returned true, since tables is null before that.
    MemoryPStateTable& table() { return *tables->front(); }

    // Declared first and therefore destroyed last, after the pieces that were built from its
    // accessor.
    SimulatedPlatform platform;
    std::unique_ptr<MemoryPStateTransitioner> driver;
    std::unique_ptr<MemoryPState::MemoryPStateList> blanks;
    std::unique_ptr<MemoryPStateTable::MemoryPStateTableList> tables;
    std::unique_ptr<MemoryPStateEnumerator::MemoryPStatePairList> pairs;
    std::unique_ptr<MemoryPStateOrderedSet> orderedSet;
    std::unique_ptr<NodeMemoryTransitioner> controller;
    // The state init returned during build(). It is not owned here and stays null until build()
    // gets that far.
    MemoryPState* last = nullptr;
};

TEST(MemoryPStateMure, PresetDecodesM0At533AndM1At400OrderedByClock)
{
    MemorySetup setup("mure");
    ASSERT_TRUE(setup.build());
    ASSERT_EQ(2u, setup.table().size());
    EXPECT_EQ("M0", setup.table()[0]->name());
    EXPECT_EQ(533u, setup.table()[0]->frequency());
    EXPECT_EQ("M1", setup.table()[1]->name());
    EXPECT_EQ(400u, setup.table()[1]->frequency());
    EXPECT_DOUBLE_EQ(0.0, setup.table()[1]->voltage());
    // The faster state comes first, 533 before 400, so positions in the set and in the table agree
    // for this preset.
    ASSERT_EQ(2u, setup.orderedSet->size());
    EXPECT_EQ(setup.table()[0], setup.orderedSet->at(0));
    EXPECT_EQ(setup.table()[1], setup.orderedSet->at(1));
    // Made from the accessor alone, without an index, so the name shows 255 and there is no clock
    // to report.
    MemoryPStateMure blank(&setup.platform.accessor());
    EXPECT_EQ("M255", blank.name());
    EXPECT_EQ(0u, blank.frequency());
    EXPECT_FALSE(setup.table().apply());
}

TEST(MemoryPStateMure, Controller1SelectsTheCurrentState)
{
    MemorySetup setup("mure");
    ASSERT_TRUE(setup.build());
    MemoryPState* current = setup.controller->current();
    ASSERT_NE(nullptr, current);
    EXPECT_EQ(0, current->index());
    EXPECT_EQ(533u, current->frequency());

    // Controller 0's bit alone is not seen while controller 1 is selected.
    setup.selectController1(true);
    setup.machine().pokeNode(0, F2, D18F2x2E0, m1Code(6) | M1_CURRENT);
    EXPECT_EQ(0, setup.controller->current()->index());

    // The table was built with M1 at 400 MHz. Code 18 means 800, so seeing 800 shows that
    // current() decodes the selected controller's register afresh instead of returning the table's
    // entry.
    setup.dram().setController1(m1Code(18) | M1_CURRENT);
    current = setup.controller->current();
    ASSERT_NE(nullptr, current);
    EXPECT_EQ(1, current->index());
    EXPECT_EQ(800u, current->frequency());
}

TEST(MemoryPStateMure, MemClkCodes)
{
    const struct { unsigned code; uint32_t mhz; } cases[] = {
        {4, 333}, {6, 400}, {10, 533}, {14, 667}, {18, 800}, {22, 933}, {25, 1050}, {26, 1066}, {31, 1200},
        {0, 0}, {7, 0}, {30, 0}, {255, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.mhz, MemoryPStateMure::memClkFrequency(c.code)) << c.code;

    MemorySetup setup("mure");
    // Set before build(), because the tables decode the register while they are created. Code 7
    // lies between the known codes 6 and 10 and gives 0, yet the build still succeeds.
    setup.machine().pokeNode(0, F2, D18F2x94, 7);
    ASSERT_TRUE(setup.build());
    EXPECT_EQ(0u, setup.table()[0]->frequency());
}

TEST(MemoryPStateMure, EqualClocksKeepBothStatesM1First)
{
    MemorySetup setup("mure");
    // Code 6 is 400 MHz, the clock M1 has in this preset, so the ordering meets a tie.
    setup.machine().pokeNode(0, F2, D18F2x94, 6);
    ASSERT_TRUE(setup.build());
    MemoryPState& m0 = *setup.table()[0];
    MemoryPState& m1 = *setup.table()[1];
    EXPECT_EQ(m0.frequency(), m1.frequency());
    // The states must differ despite the equal clock, or a set that drops equal entries would lose
    // one of them.
    EXPECT_FALSE(m0 == m1);
    ASSERT_EQ(2u, setup.orderedSet->size());
    EXPECT_EQ(&m1, setup.orderedSet->at(0));
    EXPECT_EQ(&m0, setup.orderedSet->at(1));
    EXPECT_EQ(&m0, setup.last);

    setup.selectController1(true);
    setup.dram().setController1(m1Code(6) | M1_CURRENT);
    // Controller 1 now reports M1 as current, yet init returns M0 again, the last entry of the
    // ordered set.
    EXPECT_EQ(&m0, setup.controller->init(setup.blanks->front(), &setup.table(), setup.orderedSet.get()));
}

TEST(MemoryPStateMure, FailedReadsGiveNoValidLookingState)
{
    MemorySetup setup("mure");
    // Placed before build(), so the fault hits the decoding of M1 as well as the later read of its
    // current bit. The first leaves a clock of 0, the second makes current() return null.
    setup.machine().addFault(sim::Fault::pci(0, F2, D18F2x2E0, sim::Access::Read));
    ASSERT_TRUE(setup.build());
    EXPECT_EQ(0u, setup.table()[1]->frequency());
    EXPECT_EQ(nullptr, setup.controller->current());
}

TEST(MemoryPStateMure, EveryTransitionIsRefused)
{
    MemorySetup setup("mure");
    ASSERT_TRUE(setup.build());
    // This includes M0, which the untouched preset reports as the current state.
    for (MemoryPState* state : setup.table())
        EXPECT_FALSE(setup.driver->transition(*state, false));
}

TEST(MemoryPStateMure, NothingWithoutTheMemoryPStateBit)
{
    MemorySetup setup("mure", false);
    EXPECT_FALSE(setup.build());
    // Each factory has to come up empty on its own, as build() calls all three before it checks
    // any of them.
    EXPECT_EQ(nullptr, setup.driver);
    EXPECT_EQ(nullptr, setup.blanks);
    EXPECT_EQ(nullptr, setup.tables);
}

TEST(MemoryPStateMure, EnumeratorReportsTheTableCountAndRefusesANodeWithoutTable)
{
    MemorySetup setup("mure");
    // Capturing starts before build(), because the line is printed while the pairs are enumerated.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(setup.build());
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Size of Memory PState Tables:1\n"));

    // An empty list leaves node 0 without a table, which is reported by an exception and not by a
    // short result.
    MemoryPStateTable::MemoryPStateTableList none;
    try {
        delete MemoryPStateEnumerator::enumerateForFamily(systemFamily(setup.platform.accessor()),
                                                          setup.platform.accessor().topology(), &none,
                                                          setup.blanks.get());
        FAIL() << "no exception";
    } catch (const MemoryPStateEnumeratorException& e) {
        EXPECT_STREQ("Could not find MemoryPState Table for Node (NodeID) 0h", e.what());
    }
}

} // namespace
