// Per-node NB controllers and the NB enumerators with the real NB P-states of the presets.

#include "features/NBPStateCadi.h"
#include "features/NBPStateEnumeratorException.h"
#include "features/NBPStateSornPirk.h"
#include "lowlevel/Node.h"
#include "tests/transition/NBSetup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nbtest::NBSetup;

// Gives the text the tests compare, such as "NBP1 600 node 0". A state that is not null must have
// a node, because its id is read unchecked.
std::string describe(const NBPState* state)
{
    if (!state)
        return "null";
    return state->name() + " " + std::to_string(state->frequency()) + " node " + std::to_string(state->node()->id);
}

struct CurrentCase
{
    const char* preset;
    std::vector<std::string> expected; // the state init finds, per node
};

void PrintTo(const CurrentCase& c, std::ostream* os)
{
    *os << c.preset;
}

class NBInit : public ::testing::TestWithParam<CurrentCase>
{
};

TEST_P(NBInit, PicksThePresetsCurrentState)
{
    NBSetup nb(QString::fromLatin1(GetParam().preset));
    // Stops here if the setup returned early or made another number of controllers, before the
    // loop indexes expected by node.
    ASSERT_EQ(GetParam().expected.size(), nb.controllers.size());
    for (size_t node = 0; node < nb.controllers.size(); ++node) {
        NodeNBTransitioner& controller = nb.controller(int(node));
        EXPECT_EQ(int(node), controller.node()->id);
        // NBSetup has already called init() once; it is repeated with the same arguments to see
        // the state it returns.
        EXPECT_EQ(GetParam().expected[node], describe(controller.init(nb.pairs->at(node).first, &nb.table(int(node)),
                                                                      nb.orderedSet.get())));
        // current() must agree with what init() found, as nothing has moved the NB in between.
        const NBPState* current = controller.current();
        ASSERT_TRUE(current);
        EXPECT_EQ(GetParam().expected[node], describe(current));
    }
}

INSTANTIATE_TEST_SUITE_P(Presets, NBInit, ::testing::Values(
    CurrentCase{"sorn", {"NBP0 800 node 0"}},
    CurrentCase{"pirk", {"NBP0 1600 node 0"}},
    CurrentCase{"mure", {"NBP1 1400 node 0"}},
    CurrentCase{"cadi", {"NBP0 2000 node 0"}},
    CurrentCase{"cadi-2node", {"NBP0 2000 node 0", "NBP0 2000 node 1"}}));

TEST(NBOrderedSet, TwoCadiNodesWithIdenticalTablesShareTwoElementsOfTheFirstNode)
{
    NBSetup nb("cadi-2node");
    // Two tables of two states give four candidates. Equal states merge, and the ones kept belong
    // to node 0.
    ASSERT_EQ(2u, nb.orderedSet->size());
    EXPECT_EQ("NBP0 2000 node 0", describe(*nb.orderedSet->begin()));
    EXPECT_EQ("NBP1 1400 node 0", describe(*nb.orderedSet->rbegin()));
    // On node 1, a step up from its NBP1 reaches its own NBP0.
    NodeNBTransitioner& node1 = nb.controller(1);
    // The request itself fails on cadi, yet it sets the last target that the steps start from.
    EXPECT_FALSE(node1.transitionTo(nb.table(1)[1]));
    // Compares pointers, not text: the step must return the state object of node 1's own table,
    // not the equal one from node 0 in the set. With two elements up and down both reach it.
    EXPECT_EQ(nb.table(1)[0], node1.nextUp());
    EXPECT_EQ(nb.table(1)[0], node1.nextDown());
}

TEST(NBOrderedSet, AllFourCadiStatesSortByFrequencyThenVoltage)
{
    NBSetup nb("cadi", 2);
    // NBP2 and NBP3 decode alike (800 MHz, 1.55 V): one element.
    ASSERT_EQ(3u, nb.orderedSet->size());
    // Iterating the set runs from the fastest to the slowest state.
    std::vector<std::string> order;
    for (const NBPState* state : *nb.orderedSet)
        order.push_back(describe(state));
    EXPECT_EQ((std::vector<std::string>{"NBP0 2000 node 0", "NBP1 1400 node 0", "NBP2 800 node 0"}), order);
}

TEST(NBOrderedSet, AStateWithoutFrequencySortsLastAndANegativeVoltageFirst)
{
    sim::Profile noDivisor = sim::Profile::preset("sorn");
    noDivisor.setNodePciAll(3, 0xDC, (64u << 20) | (28u << 12) | 0x400); // Sorn has no divisor 64
    NBSetup withoutFrequency(noDivisor);
    // The undecodable state counts as 0 MHz but stays in the set, behind the 600 MHz of NBP1.
    ASSERT_EQ(2u, withoutFrequency.orderedSet->size());
    EXPECT_EQ("NBP1 600 node 0", describe(*withoutFrequency.orderedSet->begin()));
    EXPECT_EQ("NBP0 0 node 0", describe(*withoutFrequency.orderedSet->rbegin()));

    sim::Profile negative = sim::Profile::preset("sorn");
    negative.setNodePciAll(6, 0x90, 0x80007F0C); // NBP1 as fast as NBP0, VID 127: below 0 V
    NBSetup negativeVoltage(negative);
    // Both states run at 800 MHz, so the voltage decides and the lower one comes first. Differing
    // voltages also keep them two elements.
    ASSERT_EQ(2u, negativeVoltage.orderedSet->size());
    EXPECT_EQ("NBP1 800 node 0", describe(*negativeVoltage.orderedSet->begin()));
    EXPECT_EQ("NBP0 800 node 0", describe(*negativeVoltage.orderedSet->rbegin()));
}

TEST(NodeNBTransitioner, StepsWrapAroundTheSet)
{
    NBSetup nb("cadi", 2);
    NodeNBTransitioner& controller = nb.controller(0);
    // From the set's first (fastest) element up goes round to its last.
    controller.transitionTo(nb.table(0)[0]);
    // The set is NBP0, NBP1, NBP2 with the fastest first, so up moves towards its beginning. From
    // 2000 MHz that wraps to 800, while down goes to 1400.
    EXPECT_EQ("NBP2 800 node 0", describe(controller.nextUp()));
    EXPECT_EQ("NBP1 1400 node 0", describe(controller.nextDown()));
    // From the last element down goes round to the first.
    controller.transitionTo(nb.table(0)[3]);
    // Table entry 3 is NBP3, which the set holds only as the equal NBP2. The lookup goes by value,
    // so the step still starts from the last element.
    EXPECT_EQ("NBP0 2000 node 0", describe(controller.nextDown()));
    EXPECT_EQ("NBP1 1400 node 0", describe(controller.nextUp()));
}

TEST(NodeNBTransitioner, CadiRequestsFailButMoveTheLastTarget)
{
    NBSetup nb("cadi");
    NodeNBTransitioner& controller = nb.controller(0);
    nb.platform.machine().clearTrace();
    // A false result does not undo the new target: the next step up counts from NBP1 and gives
    // NBP0. After the request for NBP0, up wraps to NBP1.
    EXPECT_FALSE(controller.transitionTo(nb.table(0)[1]));
    EXPECT_EQ("NBP0 2000 node 0", describe(controller.nextUp()));
    EXPECT_FALSE(controller.transitionTo(nb.table(0)[0]));
    EXPECT_EQ("NBP1 1400 node 0", describe(controller.nextUp()));
    // current() reads the hardware, which stayed in NBP0 throughout, and does not report the last
    // target.
    EXPECT_EQ("NBP0 2000 node 0", describe(controller.current()));
}

TEST(NodeNBTransitioner, AOneStateTableStepsToItself)
{
    sim::Profile profile = sim::Profile::preset("cadi");
    profile.setNodePciAll(5, 0x170, 0x48); // both active indexes 1
    NBSetup nb(profile);
    ASSERT_EQ(1u, nb.table(0).size());
    // With a single element both directions wrap onto the same state, so a step never yields null
    // here.
    EXPECT_EQ(nb.table(0)[0], nb.controller(0).nextUp());
    EXPECT_EQ(nb.table(0)[0], nb.controller(0).nextDown());
}

TEST(NodeNBTransitioner, ALastTargetMatchingNothingStepsToTheTablesFirstState)
{
    NBSetup nb("cadi");
    // A state of the right class and node that equals no entry of the table, so the steps cannot
    // find their starting point.
    NBPStateCadi stranger(&nb.platform.accessor(), nb.controller(0).node());
    stranger.setFid(20);
    nb.controller(0).transitionTo(&stranger);
    // Without a starting point the direction no longer matters: up and down both give entry 0.
    EXPECT_EQ(nb.table(0)[0], nb.controller(0).nextUp());
    EXPECT_EQ(nb.table(0)[0], nb.controller(0).nextDown());
}

TEST(NodeNBTransitioner, SornMovesTheNBAndReadsItBack)
{
    NBSetup nb("sorn");
    NodeNBTransitioner& controller = nb.controller(0);
    // No target has been requested yet, so the step starts from the state found by init(), NBP0.
    NBPState* down = controller.nextDown();
    EXPECT_EQ("NBP1 600 node 0", describe(down));
    // Unlike cadi, sorn accepts the request, and the read that follows shows the new state.
    EXPECT_TRUE(controller.transitionTo(down));
    EXPECT_EQ("NBP1 600 node 0", describe(controller.current()));
    EXPECT_TRUE(controller.transitionTo(controller.nextUp()));
    EXPECT_EQ("NBP0 800 node 0", describe(controller.current()));
}

TEST(NodeNBTransitioner, CurrentIsNullWhenTheStatusCannotBeRead)
{
    NBSetup nb("mure");
    // Added after NBSetup, so init() has already run with a readable status. A later failed read
    // must give null, not the state known from before.
    nb.platform.machine().addFault(sim::Fault::pci(0, 5, 0x174, sim::Access::Read));
    EXPECT_EQ(nullptr, nb.controller(0).current());
}

TEST(NBPStateEnumerator, ANodeWithAnEmptyTableIsRefusedByItsId)
{
    sim::Profile profile = sim::Profile::preset("cadi-2node");
    // Clears the four registers on node 1 only, so node 0 keeps its states and the refusal must
    // name node 1.
    for (uint16_t offset : {0x160, 0x164, 0x168, 0x16C})
        profile.setNodePci(1, 5, offset, 0);
    NBSetup nb(profile, 1); // enabled states only: none on node 1
    ASSERT_TRUE(nb.tables);
    // The list still has an entry for node 1, but an empty one; the refusal rests on the table's
    // content, not on a short list.
    ASSERT_EQ(2u, nb.tables->size());
    // NBSetup has swallowed the same exception and left pairs null, so the call is repeated here
    // to look at the message.
    try {
        NBPStateEnumerator::enumerateForFamily(CPUFeatures::Cadi, nb.platform.accessor().topology(), nb.tables.get(),
                                               nb.blanks.get());
        FAIL() << "node 1 was paired without a table";
    } catch (const NBPStateEnumeratorException& e) {
        EXPECT_STREQ("Could not find NBPState Table for Node (NodeID) 1h", e.what());
    }
    // The id is printed in hex: 26 is 1a, where id 1 alone would look the same in decimal.
    EXPECT_STREQ("Could not find NBPState Table for Node (NodeID) 1ah",
                 NBPStateEnumeratorException::forNode(26).what());
}

TEST(NBPStateEnumerator, ANodeWithoutABlankStateIsRefused)
{
    NBSetup nb("cadi-2node");
    NBPState::NBPStateList oneBlank;
    // One blank for two nodes: node 0 can be paired and node 1 cannot. The clone gives this list a
    // state object of its own, apart from the one in nb.blanks.
    oneBlank.push_back(nb.blanks->front()->clone());
    EXPECT_THROW(NBPStateEnumerator::enumerateForFamily(CPUFeatures::Cadi, nb.platform.accessor().topology(),
                                                        nb.tables.get(), &oneBlank),
                 NBPStateEnumeratorException);
}

struct CountCase
{
    const char* preset;
    std::string printed;
};

void PrintTo(const CountCase& c, std::ostream* os)
{
    *os << c.preset;
}

class NBPStateEnumeratorOutput : public ::testing::TestWithParam<CountCase>
{
};

TEST_P(NBPStateEnumeratorOutput, CadiAndMurePrintTheTableCount)
{
    // Capturing has to begin before NBSetup, because the enumerator prints while the setup is
    // being constructed.
    testing::internal::CaptureStdout();
    NBSetup nb(QString::fromLatin1(GetParam().preset));
    EXPECT_EQ(GetParam().printed, testing::internal::GetCapturedStdout());
    // Shows that an empty output comes from a finished enumeration, not from a setup that returned
    // early.
    EXPECT_TRUE(nb.pairs);
}

INSTANTIATE_TEST_SUITE_P(Presets, NBPStateEnumeratorOutput, ::testing::Values(
    CountCase{"sorn", ""},
    CountCase{"pirk2", ""},
    CountCase{"cadi", "Size of NB PState Tables:1\n"},
    CountCase{"cadi-2node", "Size of NB PState Tables:2\n"},
    CountCase{"cadi-64", "Size of NB PState Tables:8\n"},
    CountCase{"mure", "Size of NB PState Tables:1\n"}));

} // namespace
