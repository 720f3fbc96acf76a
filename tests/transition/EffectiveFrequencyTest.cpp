/*
 * Checks the effective-frequency meter and its registry against a simulated machine. With the
 * APERF and MPERF counters a meter works from the counts gathered since its previous sample, so
 * the tests sample once, advance a held clock by a fixed time and sample again. Without the
 * counters it reads the current P-state through the family's driver, and one sample is enough.
 * Further tests make register accesses fail and check the error text or the register value that
 * remains.
 */
#include "tests/transition/SimSystem.h"

#include "app/FamilyFactory.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Profile.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/CorePStateVesk.h"
#include "transition/CPUEffectiveFrequencyRegistry.h"
#include "transition/CorePStateTransitioner.h"
#include "transition/CorePStateTransitionerVesk.h"


#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// MPERF advances at the P0 rate and APERF at the rate the core really runs, so the P0 frequency
// times the ratio of their increments is the effective frequency. With P0 at 2800 MHz and a core
// at 1600 MHz the ratio is 4/7, and 2800 * 4/7 gives 1600.
constexpr uint32_t MSR_APERF = 0x000000E8u;
constexpr uint32_t MSR_MPERF = 0x000000E7u;
constexpr uint32_t MSR_HWCR = 0xC0010015u;

// The registry is process-wide; each test starts and ends without one.
class EffectiveFrequency : public ::testing::Test
{
protected:
    // Each test makes its own machine and hands its accessor to instance(), so a registry left by
    // an earlier test would belong to a machine that is gone.
    EffectiveFrequency() { CPUEffectiveFrequencyRegistry::resetForTests(); }
    ~EffectiveFrequency() override { CPUEffectiveFrequencyRegistry::resetForTests(); }
};

// 50 ms of counting on the machine's counter clock, which stands still otherwise: the
// result does not depend on how busy the host is.
constexpr int64_t COUNTING_NS = 50 * 1000 * 1000;
// The meters divide two counts taken at one instant: only rounding is left.
constexpr double ROUNDING_MHZ = 0.01;

// The first sampleAll only sets the starting counts; the second gives the frequency over the time
// between them. The clock has to be held before the first one, or host time would add to the
// interval.
CPUEffectiveFrequencyRegistry::Results measure(SimSystem& system, CPUEffectiveFrequencyRegistry& registry)
{
    sim::CounterClock& clock = system.machine().counterClock();
    clock.hold();
    registry.sampleAll();
    clock.advance(COUNTING_NS);
    registry.sampleAll();
    CPUEffectiveFrequencyRegistry::Results results;
    registry.copyResults(results);
    return results;
}

} // namespace

TEST_F(EffectiveFrequency, IdleCoresRunAtTheirCurrentPState)
{
    SimSystem system;
    CorePStateTransitionerVesk driver(&system.accessor(), CorePStateTransitionerVesk::PStateControl);
    ASSERT_TRUE(driver.transition(system.pstate(1, 3), false));  // CPU 1 to P2, 1600 MHz
    CPUEffectiveFrequencyRegistry& registry = CPUEffectiveFrequencyRegistry::instance(&system.accessor());
    ASSERT_TRUE(registry.isSupported());
    const CPUEffectiveFrequencyRegistry::Results results = measure(system, registry);
    ASSERT_EQ(results.size(), 4u);
    // CPU 0 was not moved and must still show P0. This proves that the results are kept apart by
    // CPU number.
    EXPECT_NEAR(results.at(0), 2800.0, ROUNDING_MHZ);
    EXPECT_NEAR(results.at(1), 1600.0, ROUNDING_MHZ);
}

TEST_F(EffectiveFrequency, CountersThatWrapStillGiveTheDistanceTravelled)
{
    SimSystem system;
    CPUEffectiveFrequency meter(&system.accessor(), system.cpu(0));
    ASSERT_TRUE(meter.usesCounters());
    sim::CounterClock& clock = system.machine().counterClock();
    clock.hold();
    // The counters start 1001 counts below the wrap to zero. At 2800 MHz 50 ms are 140,000,000
    // counts, so both end at 139,998,999, and only an unsigned subtraction modulo 2^64 gives back
    // the 140,000,000.
    const uint64_t nearTop = ~0ull - 1000;
    // Written after the meter was made, because its set-up clears both counters.
    system.machine().writeMsr(0, MSR_APERF, nearTop);
    system.machine().writeMsr(0, MSR_MPERF, nearTop);
    // This sample only takes the starting counts, so its result is ignored.
    meter.sample();
    clock.advance(COUNTING_NS);
    EXPECT_NEAR(meter.sample(), 2800.0, ROUNDING_MHZ);
}

TEST_F(EffectiveFrequency, WithoutCountersTheRegistryHoldsNoMeters)
{
    sim::Profile profile = SimSystem::veskProfile();
    // The CPUID leaf and the two registers go together, so that the machine neither announces the
    // counters nor has them.
    profile.setCpuid(6, sim::CpuidLeaf{0, 0, 0, 0});
    profile.removeMsr(MSR_APERF);
    profile.removeMsr(MSR_MPERF);
    SimSystem system(profile);
    CPUEffectiveFrequencyRegistry& registry = CPUEffectiveFrequencyRegistry::instance(&system.accessor());
    EXPECT_FALSE(registry.isSupported());
    // The map starts with an entry for CPU 7. It can only end up empty if copyResults replaces the
    // old content instead of adding to it.
    CPUEffectiveFrequencyRegistry::Results results{{7, 1.0}};
    registry.sampleAll();
    registry.copyResults(results);
    EXPECT_TRUE(results.empty());
    // Without counters a meter reports the frequency of the current P-state.
    CPUEffectiveFrequency meter(&system.accessor(), system.cpu(2));
    EXPECT_FALSE(meter.usesCounters());
    EXPECT_DOUBLE_EQ(meter.sample(), 2800.0);
}

TEST_F(EffectiveFrequency, FailedCounterReadsAreAnError)
{
    SimSystem system;
    CPUEffectiveFrequency meter(&system.accessor(), system.cpu(0));
    // The fault comes after the meter is made, so the set-up succeeds and only the sample meets
    // it. MPERF alone fails, which is enough to reject the whole sample.
    system.machine().addFault(sim::Fault::msr(MSR_MPERF, sim::Access::Read));
    try {
        meter.sample();
        ADD_FAILURE() << "no error";
    } catch (const CPUEffectiveFrequencyError& e) {
        EXPECT_STREQ(e.what(), "Queued MSR failed to read Effective Frequency MSRs");
    }
}

// The set-up sets bits 24 and 26 of C001_0015 only when it could read the register and none
// of bits 31:26 is set; the high half is kept.
TEST_F(EffectiveFrequency, SetUpSetsTheCounterBitsOfC0010015OnlyWhenBits31To26AreClear)
{
    struct Case
    {
        const char* what;
        uint64_t before;
        bool readFails;
        uint64_t after;
    };
    // In the first case bit 24 is already set and bit 26 is added: 0x01000010 becomes 0x05000010,
    // with the 7 in the high half untouched. In the other cases before and after are equal.
    const Case cases[] = {
        {"bits 31:26 clear", 0x0000000701000010ull, false, 0x0000000705000010ull},
        {"bit 27 set", 0x0000000708000010ull, false, 0x0000000708000010ull},
        {"bit 31 set", 0x0000000780000010ull, false, 0x0000000780000010ull},
        {"read fails", 0x0000000700000010ull, true, 0x0000000700000010ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimSystem system;
        system.machine().pokeMsr(0, MSR_HWCR, c.before);
        if (c.readFails)
            system.machine().addFault(sim::Fault::msr(MSR_HWCR, sim::Access::Read, 0));
        // Emptied just before the meter is made, so that the writes counted below are those of the
        // set-up.
        system.machine().clearTrace();
        CPUEffectiveFrequency meter(&system.accessor(), system.cpu(0));
        // The counters are used in every case, so neither a set bit nor a failed read of this
        // register stops the set-up.
        ASSERT_TRUE(meter.usesCounters());
        EXPECT_EQ(system.machine().peekMsr(0, MSR_HWCR), c.after);
        size_t writes = 0;
        // rfind with position 0 matches only at the start of the line, so this counts the writes
        // to the register and ignores its reads.
        for (const std::string& line : system.traceLines(0))
            writes += line.rfind("W msr C0010015", 0) == 0;
        // An unchanged register must not be written at all, not even with its old value.
        EXPECT_EQ(writes, c.before == c.after ? 0u : 1u);
    }
}

TEST_F(EffectiveFrequency, CountersThatCannotBeClearedFailTheSetUp)
{
    // Each counter fails on its own, which shows that the set-up checks both writes. Here the
    // fault has to be in place before the meter is made, since its constructor does the clearing.
    for (uint32_t counter : {MSR_APERF, MSR_MPERF}) {
        SimSystem system;
        system.machine().addFault(sim::Fault::msr(counter, sim::Access::Write));
        try {
            CPUEffectiveFrequency meter(&system.accessor(), system.cpu(0));
            ADD_FAILURE() << "no error for " << std::hex << counter;
        } catch (const CPUEffectiveFrequencyError& e) {
            EXPECT_STREQ(e.what(), "Queued MSR failed to clear the Effective Frequency MSRs.");
        }
    }
}

namespace {

struct CurrentPStateCase
{
    const char* preset;
    uint32_t first; // the table's P0
    uint32_t last;  // the table's last selectable P-state
};

std::ostream& operator<<(std::ostream& out, const CurrentPStateCase& c)
{
    return out << c.preset;
}

// The preset without APERF and MPERF, so that the meter reads the current P-state.
sim::Profile withoutCounters(const char* preset)
{
    sim::Profile profile = sim::Profile::preset(preset);
    profile.removeMsr(MSR_APERF);
    profile.removeMsr(MSR_MPERF);
    const auto leaf = profile.cpus.front().cpuid.find(6);
    // Only bit 0 of ECX, which announces the counters, is cleared; the rest of the leaf stays as
    // the preset has it. A preset without leaf 6 announces nothing and does not gain the leaf
    // here.
    if (leaf != profile.cpus.front().cpuid.end()) {
        sim::CpuidLeaf counters = leaf->second;
        counters.ecx &= ~1u;
        profile.setCpuid(6, counters);
    }
    return profile;
}

class EffectiveFrequencyOfTheCurrentPState : public ::testing::TestWithParam<CurrentPStateCase>
{
};

} // namespace

// Every family's meter makes its family's driver and reads the running state through it.
TEST_P(EffectiveFrequencyOfTheCurrentPState, FollowsTheCoreFromP0ToTheLastState)
{
    SimSystem system(withoutCounters(GetParam().preset));
    std::unique_ptr<CorePStateTable::CorePStateTableList> tables(
        FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
            system.accessor(), CorePStateTableListFactoryParam(&system.accessor(), CorePStateTable::Auto, false, false)));
    ASSERT_NE(tables, nullptr);
    const CorePStateTable* table = tables->tableForCPU(system.cpu(0));
    ASSERT_NE(table, nullptr);
    const CorePState* last = nullptr;
    // There is no break, so the last match wins: the final entry that is enabled and not boosted.
    for (const CorePState* pstate : table->pstates) {
        if (pstate->isEnabled() && !pstate->isBoosted())
            last = pstate;
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->frequency(), GetParam().last);

    CPUEffectiveFrequency meter(&system.accessor(), system.cpu(0));
    ASSERT_FALSE(meter.usesCounters());
    // No ratio is formed without counters, so the frequency has to match exactly and needs no
    // rounding margin.
    EXPECT_DOUBLE_EQ(meter.sample(), GetParam().first);
    std::unique_ptr<CorePStateTransitioner> driver(
        FamilyFactory<CorePStateTransitioner, SystemAccessor>::createForSystem(system.accessor(), system.accessor()));
    ASSERT_NE(driver, nullptr);
    ASSERT_TRUE(driver->transition(*last, false));
    // The same meter is asked again after the move. A state remembered from its construction would
    // still give P0.
    EXPECT_DOUBLE_EQ(meter.sample(), GetParam().last);
}

INSTANTIATE_TEST_SUITE_P(
    Presets, EffectiveFrequencyOfTheCurrentPState,
    ::testing::Values(CurrentPStateCase{"taly", 2100, 800}, CurrentPStateCase{"taly-fmax", 2100, 800},
                      CurrentPStateCase{"brix", 2200, 1000}, CurrentPStateCase{"sorn", 2900, 800},
                      CurrentPStateCase{"pirk", 1600, 800}, CurrentPStateCase{"pirk2", 1600, 800},
                      CurrentPStateCase{"cadi", 3600, 1400}, CurrentPStateCase{"cadi-2node", 3600, 1400},
                      CurrentPStateCase{"mure", 3800, 1400}, CurrentPStateCase{"vesk", 2800, 800}),
    [](const ::testing::TestParamInfo<CurrentPStateCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "cadi-2node"
        // becomes "cadi_2node".
        std::string name = info.param.preset;
        for (char& ch : name)
            if (ch == '-')
                ch = '_';
        return name;
    });

// With the FID offset of D18F4x15C[30] a Sorn P-state runs 16 FID steps faster; the meter,
// scaled by the table's P0, shows P3 at the frequency the table gives it.
TEST_F(EffectiveFrequency, SornWithTheFidOffsetShowsTheTablesFrequencyOfP3)
{
    sim::Profile profile = sim::Profile::preset("sorn");
    // Bit 30 of the value is the FID offset. It is set in the profile before the system is made,
    // so that the tables are built with it.
    profile.setNodePciAll(4, 0x15C, 0x40000007);
    SimSystem system(profile);
    CorePState* last = nullptr;
    for (CorePState* pstate : system.tables().at(0)->pstates) {
        if (pstate->isEnabled() && !pstate->isBoosted())
            last = pstate;
    }
    ASSERT_NE(last, nullptr);
    // Checks the table's own figure first; a wrong table then stops the test here and is not
    // mistaken for a wrong meter.
    ASSERT_EQ(last->frequency(), 1600u);
    std::unique_ptr<CorePStateTransitioner> driver(
        FamilyFactory<CorePStateTransitioner, SystemAccessor>::createForSystem(system.accessor(), system.accessor()));
    ASSERT_NE(driver, nullptr);
    ASSERT_TRUE(driver->transition(*last, false));
    CPUEffectiveFrequencyRegistry& registry = CPUEffectiveFrequencyRegistry::instance(&system.accessor());
    ASSERT_TRUE(registry.isSupported());
    const CPUEffectiveFrequencyRegistry::Results results = measure(system, registry);
    EXPECT_NEAR(results.at(0), 1600.0, ROUNDING_MHZ);
}
