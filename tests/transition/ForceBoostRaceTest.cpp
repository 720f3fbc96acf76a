// Every core of a Sorn node sets its own ForceBoost and ForceThrottle bits in one register
// of the node, D18F4x15C. Four worker threads in automatic mode update that register at
// once; each update must keep the other cores' bits, so at the end every core's two bits
// match the last target it was sent to.

#include "tests/transition/SimSystem.h"

#include "lowlevel/CPU.h"
#include "pstates/CorePState.h"
#include "transition/CoreTransitioner.h"
#include "transition/PStateRandomOrderer.h"
#include "transition/SystemTransitioner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr uint16_t D18F4x15C = 0x15C;
constexpr int FORCEBOOST_SHIFT = 16;
constexpr int FORCETHROTTLE_SHIFT = 8;
constexpr int STEPS_PER_CORE = 200;

// The random order, counting the targets it gave.
class CountingOrderer : public PStateTransitionOrderer
{
public:
    explicit CountingOrderer(CoreTransitioner* core) : m_random(core, nullptr), m_steps(0) {}
    CorePState* next() override
    {
        ++m_steps;
        return m_random.next();
    }
    bool canServe() const override { return m_random.canServe(); }
    int steps() const { return m_steps.load(); }

private:
    PStateRandomOrderer m_random;
    std::atomic<int> m_steps;
};

bool everyCoreStepped(const std::vector<CountingOrderer*>& orderers)
{
    for (const CountingOrderer* orderer : orderers)
        if (orderer->steps() < STEPS_PER_CORE)
            return false;
    return true;
}

TEST(ForceBoostRace, EveryCoresBitsMatchItsLastTarget)
{
    SimSystem system("sorn");
    system.machine().setTracing(false);
    SystemTransitioner transitioner(&system.accessor(), CorePStateTable::Auto);
    transitioner.setAutomaticMode(true);
    const std::vector<CoreTransitioner*>& cores = transitioner.coreTransitioners();
    ASSERT_EQ(cores.size(), 4u);
    std::vector<CountingOrderer*> orderers;
    for (CoreTransitioner* core : cores) {
        orderers.push_back(new CountingOrderer(core));
        core->setOrderer(orderers.back());
        core->setDelay(0);
    }
    transitioner.setLogFilePath("");
    transitioner.executeAll(nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline && !everyCoreStepped(orderers))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    transitioner.stopAll(false);
    ASSERT_TRUE(everyCoreStepped(orderers));

    const uint32_t control = system.machine().peekNode(0, 4, D18F4x15C);
    for (CoreTransitioner* core : cores) {
        const CorePState* target = core->lastTarget();
        ASSERT_NE(target, nullptr);
        const int coreId = target->cpu()->coreId;
        SCOPED_TRACE(coreId);
        const bool boosted = target->isBoosted();
        EXPECT_EQ(boosted, ((control >> (FORCEBOOST_SHIFT + coreId)) & 1u) != 0);
        EXPECT_EQ(!boosted && target->softwareIndex() == 0, ((control >> (FORCETHROTTLE_SHIFT + coreId)) & 1u) != 0);
    }
}

} // namespace
