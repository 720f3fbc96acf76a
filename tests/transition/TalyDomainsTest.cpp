// Taly domains hold a pair for every CPU of a node, with null members where no table reached
// the CPU. The coordinator leaves such pairs out, and a reload that would give the
// controllers other CPUs than they have is refused with the old tables kept.

#include "tests/transition/CapturedLog.h"
#include "tests/transition/SimSystem.h"

#include "lowlevel/CPU.h"
#include "platform/sim/Profile.h"
#include "pstates/CorePState.h"
#include "transition/CoreTransitioner.h"
#include "transition/SystemTransitioner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// `taly` with _PSS for CPU 0 only.
sim::Profile talyWithPssForCpu0()
{
    sim::Profile profile = sim::Profile::preset("taly");
    profile.acpi.insert("pss", true);
    profile.acpi.insert("processors", 1);
    return profile;
}

size_t pairs(const SystemTransitioner& transitioner)
{
    size_t n = 0;
    for (const TransitionDomain& domain : *transitioner.transitionDomains())
        n += domain.size();
    return n;
}

// Every controller still reads its core through a live table and holder.
void expectWorkingControllers(SystemTransitioner& transitioner)
{
    for (CoreTransitioner* core : transitioner.coreTransitioners()) {
        ASSERT_NE(core->pstateTable(), nullptr);
        ASSERT_NE(core->current(), nullptr);
        EXPECT_EQ(core->current()->frequency(), 2100u);
        ASSERT_NE(core->first(), nullptr);
        EXPECT_TRUE(core->transitionTo(core->last()));
        EXPECT_TRUE(core->transitionTo(core->first()));
    }
}

} // namespace

TEST(TalyDomains, ThePssListOfOneCpuGivesOneController)
{
    SimSystem system(talyWithPssForCpu0());
    CapturedDebugLog log;
    SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
    ASSERT_EQ(transitioner.coreTransitioners().size(), 1u);
    EXPECT_EQ(pairs(transitioner), 1u);
    EXPECT_EQ(transitioner.coreTransitioners().front()->cpus()->front()->apicId, 0);
    const std::vector<std::string> lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("Leaving out pair 1 of transition domain 0", 0) == 0; }),
              1);
    expectWorkingControllers(transitioner);
}

// From the MSRs both CPUs would get a pair: the one controller cannot take them.
TEST(TalyDomains, AReloadThatWouldAddACoreIsRefused)
{
    SimSystem system(talyWithPssForCpu0());
    SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
    CorePStateTable::CorePStateTableList* tables = transitioner.corePStateTables();
    EXPECT_FALSE(transitioner.loadPStates(CorePStateTable::Msr, true, false));
    EXPECT_EQ(transitioner.corePStateTables(), tables);
    EXPECT_EQ(pairs(transitioner), 1u);
    expectWorkingControllers(transitioner);
    transitioner.rebuildCoreTransitioners(true);
    expectWorkingControllers(transitioner);
}

// Started from the MSRs (two controllers), a reload from _PSS would leave one.
TEST(TalyDomains, AReloadThatWouldDropACoreIsRefused)
{
    SimSystem system(talyWithPssForCpu0());
    SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Msr);
    ASSERT_EQ(transitioner.coreTransitioners().size(), 2u);
    CorePStateTable::CorePStateTableList* tables = transitioner.corePStateTables();
    EXPECT_FALSE(transitioner.loadPStates(CorePStateTable::Pss, true, false));
    EXPECT_EQ(transitioner.corePStateTables(), tables);
    EXPECT_EQ(pairs(transitioner), 2u);
    expectWorkingControllers(transitioner);
}
