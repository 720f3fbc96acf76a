// NB threads and the NB follower moving real NB P-states on the simulated machine.

#include "tests/features/NBTestMachine.h"
#include "tests/transition/FakeCore.h"
#include "tests/transition/NBSetup.h"
#include "tests/transition/Watchdog.h"

#include "lowlevel/CPUTopology.h"
#include "transition/NBPStateFollower.h"
#include "transition/NBPStateTransitionThread.h"
#include "transition/NBPStateUpOrderer.h"
#include "transition/SimultaneousTransitionSynchronizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using nbtest::NBSetup;

// Waits until the machine has seen this many NB requests.
void awaitRequests(sim::Machine& machine, uint64_t count)
{
    // A failed assertion here leaves only this helper, not the calling test. The loop has no time
    // limit of its own, so callers start a Watchdog first.
    sim::NBPStateRequestPart* part = nbtest::requestPart(machine);
    ASSERT_TRUE(part);
    while (part->requestCount() < count)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The request bit of every write of one register, in order.
std::vector<int> requestedBits(sim::Machine& machine, const std::string& reg, int bitNumber)
{
    std::vector<int> bits;
    for (const std::string& line : nbtest::nbTrace(machine)) {
        // Compares just the start of the line: for "18 6:090" that is the ten characters "W 18
        // 6:090". Reads and other registers are skipped.
        if (line.compare(0, reg.size() + 2, "W " + reg) != 0)
            continue;
        // The written value is the last eight characters of the line, in hex. With bit 29,
        // 20000000 gives 1 and 00000000 gives 0.
        const uint32_t value = uint32_t(std::stoul(line.substr(line.size() - 8), nullptr, 16));
        bits.push_back(int((value >> bitNumber) & 1));
    }
    return bits;
}

struct AlternateCase
{
    const char* preset;
    const char* reg;
    int bit; // set for NBP1 on Sorn (bit 29), for the high index NBP0 on Mure (bit 14)
    // The bit expected in the first write; the expected value then flips with each request.
    int firstRequest;
};

void PrintTo(const AlternateCase& c, std::ostream* os)
{
    *os << c.preset;
}

class NBThreadAlternates : public ::testing::TestWithParam<AlternateCase>
{
};

TEST_P(NBThreadAlternates, WithTheUpOrderer)
{
    Watchdog watchdog("NB thread alternating", std::chrono::seconds(60));
    NBSetup nb(QString::fromLatin1(GetParam().preset));
    NodeNBTransitioner& controller = nb.controller(0);
    // Drops what the setup left in the trace, so that bits[0] belongs to the thread's first
    // request.
    nb.platform.machine().clearTrace();
    controller.setOrderer(new NBPStateUpOrderer(&controller));
    controller.start(nullptr);
    awaitRequests(nb.platform.machine(), 6);
    // The thread has to end before the trace is read, or it could still add writes. It may have
    // made more than the six requests waited for, hence the check for at least six.
    controller.thread().stopAndWait();
    const std::vector<int> bits = requestedBits(nb.platform.machine(), GetParam().reg, GetParam().bit);
    ASSERT_GE(bits.size(), 6u);
    // With two states each step up, wrapping included, leads to the other one. A firstRequest of 1
    // therefore expects 1, 0, 1, 0 and so on.
    for (size_t i = 0; i < bits.size(); ++i)
        EXPECT_EQ((GetParam().firstRequest + int(i)) % 2, bits[i]) << "request " << i;
}

INSTANTIATE_TEST_SUITE_P(Families, NBThreadAlternates, ::testing::Values(
    // sorn starts in NBP0: NBP1 (bit 29 set) comes first.
    AlternateCase{"sorn", "18 6:090", 29, 1},
    // mure starts in NBP1 (the low index): NBP0 (the high index, bit 14 set) comes first.
    AlternateCase{"mure", "18 5:170", 14, 1}));

TEST(NBThread, APausedThreadTransitionsNothingAndCanBeStopped)
{
    Watchdog watchdog("paused NB thread", std::chrono::seconds(60));
    NBSetup nb("sorn");
    NodeNBTransitioner& controller = nb.controller(0);
    controller.setOrderer(new NBPStateUpOrderer(&controller));
    // Pausing comes before start(), so the thread has no chance to make a request first.
    controller.thread().setPaused(true);
    controller.start(nullptr);
    // Gives a thread that ignored the pause time to show itself by a request. The two checks below
    // tell a paused thread, running with no requests, from one that ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(controller.thread().isRunning());
    EXPECT_EQ(0u, nbtest::requestPart(nb.platform.machine())->requestCount());
    controller.thread().setPaused(false);
    // One request proves that the same thread goes on after the pause, before it is paused again
    // to be stopped in that state.
    awaitRequests(nb.platform.machine(), 1);
    controller.thread().setPaused(true);
    controller.stop();
    EXPECT_TRUE(controller.thread().wait());
}

// Links a follower with threshold 2 to the controller of node 0, whose driver works on the
// simulated registers. Results are read back through current(), not taken from the last target.
class SornFollower : public ::testing::Test
{
protected:
    SornFollower() : nb("sorn")
    {
        follower.setThreshold(0, 2);
        follower.setController(0, &nb.controller(0));
    }

    std::string current() { return nb.controller(0).current()->name(); }
    // ASSERT_TRUE returns from moveTo() only, so a test goes on after a failed move, with the
    // failure recorded.
    void moveTo(int index) { ASSERT_TRUE(nb.controller(0).transitionTo(nb.table(0)[index])); }

    // Declared before the follower, so the controller outlives the follower's pointer to it.
    NBSetup nb;
    NBPStateFollower follower;
};

TEST_F(SornFollower, RaisesFromNBP1WhenACoreWentBelowTheThreshold)
{
    moveTo(1);
    follower.follow(0, 1);
    EXPECT_EQ("NBP0", current());
}

TEST_F(SornFollower, LowersFromNBP0WhenNoCoreWentBelowTheThreshold)
{
    // 2 is the edge, equal to the threshold and so not below it, and 5 lies well above. Each round
    // starts from NBP0 again because the one before ended in NBP1.
    for (uint8_t lowest : {uint8_t(2), uint8_t(5)}) {
        moveTo(0);
        follower.follow(0, lowest);
        EXPECT_EQ("NBP1", current()) << int(lowest);
    }
}

TEST_F(SornFollower, LeavesAMatchingStateAlone)
{
    moveTo(0);
    nb.platform.machine().clearTrace();
    follower.follow(0, 0);
    EXPECT_EQ("NBP0", current());
    moveTo(1);
    // Clearing after moveTo() leaves the move's own writes out, so the count at the end covers
    // follow(0, 3).
    nb.platform.machine().clearTrace();
    follower.follow(0, 3);
    EXPECT_EQ("NBP1", current());
    EXPECT_EQ(0, nbtest::countLines(nbtest::nbTrace(nb.platform.machine()), "W "));
}

// The GUI thread reads and moves the NB while the node's thread steps it and the last thread
// of each simultaneous pass lets the follower move it; run under ThreadSanitizer too.
TEST(NBThreadsTogether, GuiNBThreadAndFollowerShareTheController)
{
    Watchdog watchdog("NB controller shared by three sides", std::chrono::seconds(120));
    NBSetup nb("sorn");
    NodeNBTransitioner& controller = nb.controller(0);
    controller.setOrderer(new NBPStateUpOrderer(&controller));
    NBPStateFollower* follower = new NBPStateFollower;
    follower->setThreshold(0, 2);
    follower->setController(0, &controller);
    // Built for two threads, matching core0 and core1 below. It is declared after nb and so
    // destroyed before the controller that its follower uses.
    SimultaneousTransitionSynchronizer synchronizer(2, follower);
    const CPU* cpu = nb.platform.topology().cpus().front();
    const FakeCorePState fast(cpu, 2900, 1.35, 1);
    const FakeCorePState slow(cpu, 800, 0.95, 4);

    controller.start(nullptr);
    const int passes = 200;
    auto core = [&](int id) {
        for (int pass = 0; pass < passes; ++pass) {
            // core0 takes fast in passes 0, 3, 6 and core1 in 2, 5, 8; in 1, 4, 7 both take slow.
            // The pair thus differs in two passes out of three and agrees in the third, which
            // varies what the follower is given.
            const FakeCorePState& target = (pass + id) % 3 == 0 ? fast : slow;
            // A false result ends this core's loop without the matching after().
            if (!synchronizer.before(target))
                return;
            synchronizer.after(target);
        }
    };
    std::thread core0(core, 0);
    std::thread core1(core, 1);
    std::atomic<int> seen{0};
    for (int round = 0; round < passes; ++round) {
        {
            // Held until the frequency has been read, not just for the call to current(), so that
            // no other thread taking this mutex changes the state behind the pointer between the
            // two comparisons.
            std::lock_guard<std::recursive_mutex> lock(controller.mutex());
            const NBPState* now = controller.current();
            // 800 and 600 MHz are the two NB states of sorn. A null or any other value is not
            // counted, and the final check wants all 200 rounds counted.
            if (now && (now->frequency() == 800 || now->frequency() == 600))
                ++seen;
        }
        // 20 of the 200 rounds also move the NB. No lock spans the two calls here, so another side
        // may step in between them, and the result of the move is not checked.
        if (round % 10 == 0) {
            if (NBPState* target = controller.nextDown())
                controller.transitionTo(target);
        }
    }
    core0.join();
    core1.join();
    // The node's thread is stopped last, so it keeps stepping the NB for as long as the core
    // threads run.
    controller.thread().stopAndWait();
    EXPECT_EQ(passes, seen.load());
    EXPECT_GT(nbtest::requestPart(nb.platform.machine())->requestCount(), 0u);
}

} // namespace
