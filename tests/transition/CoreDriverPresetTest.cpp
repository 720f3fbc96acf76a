/*
 * Runs each family's core P-state driver against a simulated machine and checks that what it reads
 * back matches the P-state table. The fixture builds a new machine from the preset, takes the
 * driver from the factory, and collects the table entries that the tests use as targets. One test
 * compares the start state with the first selectable entry. The other moves each CPU to each
 * selectable state and back, once per transition source. Drivers and table pointers belong to one
 * machine, so they must not be used after the next call to fresh().
 */
#include "tests/transition/SimSystem.h"

#include "app/FamilyFactory.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Machine.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "transition/CorePStateTransitioner.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct PresetCase
{
    const char* preset;
    std::vector<int> sources; // empty: the family has none
};

std::ostream& operator<<(std::ostream& out, const PresetCase& c)
{
    return out << c.preset;
}

class CoreDriverOnPreset : public ::testing::TestWithParam<PresetCase>
{
protected:
    // The accessor is passed twice: once as the system to create for and once as the creation
    // parameter. The result can be null, so the tests assert on it before use.
    std::unique_ptr<CorePStateTransitioner> driver(SimSystem& system)
    {
        return std::unique_ptr<CorePStateTransitioner>(
            FamilyFactory<CorePStateTransitioner, SystemAccessor>::createForSystem(system.accessor(), system.accessor()));
    }
    // A new machine of the preset; the tables of the previous one go first, then the
    // machine itself, so that one machine is installed at a time.
    SimSystem& fresh()
    {
        m_generated.reset();
        m_system.reset();
        m_system.reset(new SimSystem(GetParam().preset));
        return *m_system;
    }

    std::unique_ptr<SimSystem> m_system;
    std::unique_ptr<CorePStateTable::CorePStateTableList> m_generated; // destroyed before m_system
    // The tables from the P-state MSRs; Brix has none and computes its table.
    CorePStateTable::CorePStateTableList& tables(SimSystem& system)
    {
        // The preset is a C string, so it is wrapped in std::string to compare the text and not
        // the pointers.
        if (std::string(GetParam().preset) != "brix")
            return system.tables();
        // Generated once per machine and kept, so repeated calls return the same list and entry
        // pointers from earlier calls stay valid. fresh() resets it, which forces a new list for
        // the next machine.
        if (!m_generated) {
            m_generated.reset(FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
                system.accessor(),
                CorePStateTableListFactoryParam(&system.accessor(), CorePStateTable::Generated, true, false)));
        }
        // The method returns a reference and has no way to report an absent list, so it throws,
        // which GoogleTest reports as a failed test.
        if (!m_generated)
            throw std::runtime_error("no generated tables");
        return *m_generated;
    }
    // The table's entries a user can pick: every enabled, non-boosted P-state.
    std::vector<CorePState*> selectable(SimSystem& system, int cpu)
    {
        // The pointers are borrowed from the table list and keep its order, so front() is the
        // first enabled state that is not boosted.
        std::vector<CorePState*> result;
        for (CorePState* p : tables(system).at(static_cast<size_t>(cpu))->pstates) {
            if (p->isEnabled() && !p->isBoosted())
                result.push_back(p);
        }
        return result;
    }
};

} // namespace

TEST_P(CoreDriverOnPreset, ReadsTheTablesP0AtStart)
{
    SimSystem& system = fresh();
    auto d = driver(system);
    ASSERT_NE(d, nullptr);
    const std::vector<CorePState*> states = selectable(system, 0);
    ASSERT_FALSE(states.empty());
    std::unique_ptr<CorePState> holder(states.front()->clone());
    // Cleared so that a read which left the holder untouched would not match a nonzero table value
    // by way of the clone.
    holder->setFid(0);
    holder->setVid(0);
    ASSERT_TRUE(d->readCurrent(*holder));
    EXPECT_EQ(holder->fid(), states.front()->fid());
    EXPECT_EQ(holder->vid(), states.front()->vid());
    EXPECT_EQ(holder->did(), states.front()->did());
}

TEST_P(CoreDriverOnPreset, EverySelectableStateAndBackThroughEachSource)
{
    const PresetCase& c = GetParam();
    std::vector<int> sources = c.sources;
    // A family without sources still needs one pass: brix has an empty list, which becomes {0},
    // and the loop below runs once.
    if (sources.empty())
        sources.push_back(0);
    for (int source : sources) {
        SCOPED_TRACE("source " + std::to_string(source));
        // A new machine per source keeps the state left by one source from influencing the next.
        // The previous driver is already destroyed here, at the end of its loop pass.
        SimSystem& system = fresh();
        auto d = driver(system);
        ASSERT_NE(d, nullptr);
        d->setTransitionSource(source);
        for (size_t cpu = 0; cpu < tables(system).size(); ++cpu) {
            const std::vector<CorePState*> states = selectable(system, static_cast<int>(cpu));
            ASSERT_FALSE(states.empty());
            // The first target is states.front() itself, so a move to the state the core should
            // already be in is covered too.
            for (CorePState* target : states) {
                SCOPED_TRACE("cpu " + std::to_string(cpu) + " to " + target->name() + " " + std::to_string(target->frequency()));
                EXPECT_TRUE(d->transition(*target, false));
                std::unique_ptr<CorePState> current(target->clone());
                ASSERT_TRUE(d->readCurrent(*current));
                EXPECT_EQ(current->fid(), target->fid());
                EXPECT_EQ(current->vid(), target->vid());
                EXPECT_EQ(current->did(), target->did());
                // Going back to the first state gives each target the same starting point, and
                // tests the way up as well as the way down.
                EXPECT_TRUE(d->transition(*states.front(), false));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Families, CoreDriverOnPreset,
                         ::testing::Values(PresetCase{"pirk", {0, 1, 2}}, PresetCase{"pirk2", {0, 1, 2}},
                                           PresetCase{"cadi", {0, 1, 2}}, PresetCase{"mure", {0, 1, 2}},
                                           PresetCase{"sorn", {0, 1, 2}}, PresetCase{"taly", {0, 1}},
                                           PresetCase{"brix", {}}),
                         [](const ::testing::TestParamInfo<PresetCase>& info) { return std::string(info.param.preset); });
