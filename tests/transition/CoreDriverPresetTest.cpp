#include "tests/transition/SimSystem.h"

#include "app/FamilyFactory.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Machine.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "transition/CorePStateTransitioner.h"

#include <gtest/gtest.h>

#include <memory>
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
    std::unique_ptr<CorePStateTransitioner> driver(SimSystem& system)
    {
        return std::unique_ptr<CorePStateTransitioner>(
            FamilyFactory<CorePStateTransitioner, SystemAccessor>::createForSystem(system.accessor(), system.accessor()));
    }
    // The table's entries a user can pick: every enabled, non-boosted P-state.
    static std::vector<CorePState*> selectable(SimSystem& system, int cpu)
    {
        std::vector<CorePState*> result;
        for (CorePState* p : system.tables().at(static_cast<size_t>(cpu))->pstates) {
            if (p->isEnabled() && !p->isBoosted())
                result.push_back(p);
        }
        return result;
    }
};

} // namespace

TEST_P(CoreDriverOnPreset, ReadsTheTablesP0AtStart)
{
    SimSystem system(GetParam().preset);
    auto d = driver(system);
    ASSERT_NE(d, nullptr);
    const std::vector<CorePState*> states = selectable(system, 0);
    ASSERT_FALSE(states.empty());
    std::unique_ptr<CorePState> holder(states.front()->clone());
    holder->setFid(0);
    holder->setVid(0);
    ASSERT_TRUE(d->readCurrent(*holder));
    EXPECT_EQ(holder->fid(), states.front()->fid());
    EXPECT_EQ(holder->vid(), states.front()->vid());
    EXPECT_EQ(holder->did(), states.front()->did());
    EXPECT_TRUE(*holder == *states.front());
}

TEST_P(CoreDriverOnPreset, EverySelectableStateAndBackThroughEachSource)
{
    const PresetCase& c = GetParam();
    std::vector<int> sources = c.sources;
    if (sources.empty())
        sources.push_back(0);
    for (int source : sources) {
        SCOPED_TRACE("source " + std::to_string(source));
        SimSystem system(c.preset);
        auto d = driver(system);
        ASSERT_NE(d, nullptr);
        d->setTransitionSource(source);
        for (size_t cpu = 0; cpu < system.tables().size(); ++cpu) {
            const std::vector<CorePState*> states = selectable(system, static_cast<int>(cpu));
            ASSERT_FALSE(states.empty());
            for (CorePState* target : states) {
                SCOPED_TRACE("cpu " + std::to_string(cpu) + " to " + target->name() + " " + std::to_string(target->frequency()));
                EXPECT_TRUE(d->transition(*target, false));
                std::unique_ptr<CorePState> current(target->clone());
                ASSERT_TRUE(d->readCurrent(*current));
                EXPECT_TRUE(*current == *target);
                EXPECT_TRUE(d->transition(*states.front(), false));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Families, CoreDriverOnPreset,
                         ::testing::Values(PresetCase{"taly", {0, 1}},
                                           PresetCase{"sorn", {0, 1, 2}}, PresetCase{"pirk", {0, 1, 2}},
                                           PresetCase{"pirk2", {0, 1, 2}}, PresetCase{"cadi", {0, 1, 2}},
                                           PresetCase{"mure", {0, 1, 2}}),
                         [](const ::testing::TestParamInfo<PresetCase>& info) { return std::string(info.param.preset); });
