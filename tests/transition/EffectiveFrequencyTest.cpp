#include "tests/transition/SimSystem.h"

#include "lowlevel/CPUEffectiveFrequencyRegistry.h"
#include "pstates/CorePStateVesk.h"
#include "transition/CorePStateTransitionerVesk.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t MSR_APERF = 0x000000E8u;
constexpr uint32_t MSR_MPERF = 0x000000E7u;

// The registry is process-wide; each test starts and ends without one.
class EffectiveFrequency : public ::testing::Test
{
protected:
    EffectiveFrequency() { CPUEffectiveFrequencyRegistry::resetForTests(); }
    ~EffectiveFrequency() override { CPUEffectiveFrequencyRegistry::resetForTests(); }
};

CPUEffectiveFrequencyRegistry::Results measure(CPUEffectiveFrequencyRegistry& registry)
{
    registry.sampleAll();
    QThread::msleep(50);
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
    const CPUEffectiveFrequencyRegistry::Results results = measure(registry);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_NEAR(results.at(0), 2800.0, 2800.0 * 0.02);
    EXPECT_NEAR(results.at(1), 1600.0, 1600.0 * 0.02);
}

TEST_F(EffectiveFrequency, CountersThatWrapStillGiveTheDistanceTravelled)
{
    SimSystem system;
    CPUEffectiveFrequency meter(&system.accessor(), system.cpu(0));
    ASSERT_TRUE(meter.usesCounters());
    const uint64_t nearTop = ~0ull - 1000;
    system.machine().writeMsr(0, MSR_APERF, nearTop);
    system.machine().writeMsr(0, MSR_MPERF, nearTop);
    meter.sample();
    QThread::msleep(20);
    EXPECT_NEAR(meter.sample(), 2800.0, 2800.0 * 0.02);
}

TEST_F(EffectiveFrequency, WithoutCountersTheRegistryHoldsNoMeters)
{
    sim::Profile profile = SimSystem::veskProfile();
    profile.setCpuid(6, sim::CpuidLeaf{0, 0, 0, 0});
    profile.removeMsr(MSR_APERF);
    profile.removeMsr(MSR_MPERF);
    SimSystem system(profile);
    CPUEffectiveFrequencyRegistry& registry = CPUEffectiveFrequencyRegistry::instance(&system.accessor());
    EXPECT_FALSE(registry.isSupported());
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
    system.machine().addFault(sim::Fault::msr(MSR_MPERF, sim::Access::Read));
    try {
        meter.sample();
        ADD_FAILURE() << "no error";
    } catch (const CPUEffectiveFrequencyError& e) {
        EXPECT_STREQ(e.what(), "Queued MSR failed to read Effective Frequency MSRs");
    }
}
