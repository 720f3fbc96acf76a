/*
 * Runs the Vesk boost model against a simulated machine: which processors get a model, how
 * BoostSrc, NumBoostStates and the lock share D18F4x15C, and how a load from the configuration is
 * applied or refused. The register is handled on node 0, while CpbDis is written for each CPU in
 * C001_0015. Changing the lock is a handshake of a write and a re-read, and a failed handshake
 * stops the remaining writes. Tests set up the simulated lock's behaviour through vesk(), then
 * judge the outcome by the successful writes that writesOf() collects.
 */
#include "app/ConfigException.h"
#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "features/BoostSettingsConfig.h"
#include "features/CPUBoostSettingsErr.h"
#include "features/CPUBoostSettingsParams.h"
#include "features/CPUBoostSettingsVesk.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "tests/support/SimulatedPlatform.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t D18F4x15C = 0x15C;
constexpr uint32_t MSR_C001_0015 = 0xC0010015u;
constexpr uint32_t LOCK = 0x80000000u;
constexpr uint64_t CPBDIS = 1ull << 25;

// Builds a profile with the given D18F4x15C on the nodes. BoostSrc is bits 0-1, NumBoostStates is
// bit 2 and the lock is bit 31, so LOCK | 0x4 means locked, BoostSrc 0, NumBoostStates 1. The
// lockMode selects how the simulated register reacts to lock changes: "ignoreWrites" does not take
// the lock and "sticky" does not let it go.
sim::Profile vesk(uint32_t f4x15c, const char* lockMode = "normal", const char* preset = "vesk")
{
    sim::Profile profile = sim::Profile::preset(preset);
    profile.setNodePciAll(4, D18F4x15C, f4x15c);
    profile.behaviour.insert("boostLock", lockMode);
    return profile;
}

// Asks the factory anew on each call. For the same platform it gives the same model, so tests can
// call this repeatedly without losing values set earlier.
CPUBoostSettings* boostOf(SimulatedPlatform& platform)
{
    CPUBoostSettingsParams params{&platform.accessor()};
    return FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(platform.accessor(), params);
}

// The writes of D18F4x15C (node, value) and the CPUs whose C001_0015 was written.
struct Writes
{
    std::vector<std::pair<int, uint32_t>> node;
    std::vector<int> cpbDisCpus;
};

// Failed writes are skipped. A write the simulated lock ignores still counts as successful, which
// is how the tests see a refused lock attempt.
Writes writesOf(sim::Machine& machine)
{
    Writes writes;
    for (const sim::TraceEntry& e : machine.trace()) {
        if (!e.write || !e.ok)
            continue;
        if (e.space == sim::Space::Pci && e.function == 4 && e.reg == D18F4x15C)
            writes.node.emplace_back(e.node, uint32_t(e.value));
        if (e.space == sim::Space::Msr && e.reg == MSR_C001_0015)
            writes.cpbDisCpus.push_back(e.cpu);
    }
    return writes;
}

class VeskBoost : public ::testing::Test
{
protected:
    void SetUp() override { Configuration::resetForTesting(); }
    void TearDown() override { Configuration::resetForTesting(); }
    CPUBoostSettingsVesk* model() { return dynamic_cast<CPUBoostSettingsVesk*>(boostOf(*m_platform)); }
    // Returns nothing because ASSERT_NE can only be used in a void function; tests fetch the model
    // with model(). That check also builds the model, so its accesses are over before the trace is
    // cleared.
    void start(const sim::Profile& profile)
    {
        m_platform.reset();  // one machine at a time
        m_platform.reset(new SimulatedPlatform(profile));
        ASSERT_NE(nullptr, model());
        m_platform->machine().clearTrace();
    }
    sim::Machine& machine() { return m_platform->machine(); }
    uint32_t f4x15c(int node = 0) { return machine().peekNode(node, 4, D18F4x15C); }
    std::unique_ptr<SimulatedPlatform> m_platform;
};

TEST_F(VeskBoost, OnlyRevisionFourHasAModelAndTheDecisionHoldsForTheRun)
{
    sim::Profile revision2 = sim::Profile::preset("vesk");
    // Signature 0x00100F43 is family 10h, model 4, stepping 3, which gets no model.
    revision2.setCpuid(0x1, {0x00100F43u, 0x00040800u, 0x00802009u, 0x178BFBFFu});
    SimulatedPlatform other(revision2);
    EXPECT_EQ(nullptr, boostOf(other));
    // The processor does not change while the program runs: the first answer stands.
    other.machine().setCpuid(0, 0x1, {0x00100FA0u, 0x00040800u, 0x00802009u, 0x178BFBFFu});
    EXPECT_EQ(nullptr, boostOf(other));

    // The earlier refusal belongs to the other platform; a new platform is judged afresh.
    SimulatedPlatform qualifying("vesk");
    CPUBoostSettings* first = boostOf(qualifying);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, boostOf(qualifying));
    EXPECT_FALSE(first->hasAutomaticMode());
    EXPECT_EQ(1u, first->numBoostStates(0));
    // The node number makes no difference here: asking for node 5 gives node 0's value.
    EXPECT_EQ(1u, first->numBoostStates(5));
}

TEST_F(VeskBoost, ConstructionSavesTheSubtree)
{
    start(vesk(0x80000007u));
    EXPECT_TRUE(BoostSettingsConfig::node(0, "BoostLock").getValue<bool>());
    EXPECT_EQ(3u, BoostSettingsConfig::node(0, "BoostSrc").getValue<unsigned int>());
    EXPECT_EQ(1u, BoostSettingsConfig::node(0, "NumBoostStates").getValue<unsigned int>());
    EXPECT_FALSE(Configuration::instance().child("BoostSettings").child("NODE0CPU3").child("CpbDis").getValue<bool>());
}

TEST_F(VeskBoost, WithTheLockSetBoostSrcIsWrittenAndNumBoostStatesKept)
{
    start(vesk(LOCK | 0x4u));
    model()->setBoostSrc(3);
    model()->setNumBoostStates(0);
    EXPECT_TRUE(model()->writeNodeBoost());
    const Writes writes = writesOf(machine());
    ASSERT_EQ(1u, writes.node.size());
    // BoostSrc 3 is added to the old 0x4. The requested NumBoostStates 0 would have cleared bit 2,
    // but the lock protects it.
    EXPECT_EQ(LOCK | 0x7u, writes.node[0].second);
}

TEST_F(VeskBoost, EvenNumBoostStatesIsWrittenAsBitTwoClear)
{
    start(vesk(0x4u));
    // One bit holds the value, so 2 is stored as its lowest bit, 0. A setter narrows like this,
    // whereas a load of 2 is refused.
    model()->setNumBoostStates(2);
    model()->writeNodeBoost();
    model()->readNodeBoost();
    EXPECT_EQ(0u, model()->numBoostStates(0));
    EXPECT_EQ(0u, f4x15c());
}

// One way for the lock handshake to fail: the register ignores the write, or the write works and
// the re-read that should confirm it fails.
struct RefusedLock
{
    const char* name;
    const char* lockMode;
    bool failReRead;
};

void PrintTo(const RefusedLock& c, std::ostream* os)
{
    *os << c.name;
}

class VeskBoostRefusedLock : public VeskBoost, public ::testing::WithParamInterface<RefusedLock>
{
};

TEST_P(VeskBoostRefusedLock, GivesCodeZeroAndWritesNothingElse)
{
    start(vesk(0x4u, GetParam().lockMode));
    // The first read succeeds and gives writeNodeBoost() the current value; the one after it, the
    // re-read, fails. The fault has to be added after start(), or the reads made while building
    // the model would use up the count.
    if (GetParam().failReRead)
        machine().addFault(sim::Fault::pci(0, 4, D18F4x15C, sim::Access::Read, sim::Fault::AfterN, 1));
    model()->setBoostLock(true);
    model()->setBoostSrc(3);
    // Code 0 is the expected result, so -1 tells a missing exception apart from it.
    int code = -1;
    try {
        model()->writeNodeBoost();
    } catch (const CPUBoostSettingsErr& error) {
        code = error.code();
        EXPECT_STREQ("Not able to set boost lock", error.what());
    }
    machine().clearFaults();
    EXPECT_EQ(0, code);
    EXPECT_FALSE(model()->requestedBoostLock());
    // Only the lock bit was tried; BoostSrc never reached the register.
    const Writes writes = writesOf(machine());
    ASSERT_EQ(1u, writes.node.size());
    EXPECT_EQ(LOCK | 0x4u, writes.node[0].second);
}

// The last argument turns the name field into part of the test name, so names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, VeskBoostRefusedLock, ::testing::Values(
    RefusedLock{"ignored", "ignoreWrites", false}, RefusedLock{"reReadFails", "normal", true}),
    [](const ::testing::TestParamInfo<RefusedLock>& info) { return std::string(info.param.name); });

TEST_F(VeskBoost, LoadEqualToTheHardwareWritesOnlyBoostSrcAndCpbDis)
{
    start(vesk(0x4u));
    EXPECT_TRUE(model()->loadFromConfig());
    const Writes writes = writesOf(machine());
    ASSERT_EQ(1u, writes.node.size());
    EXPECT_EQ(0x4u, writes.node[0].second);
    // CpbDis is written for the four CPUs even though no value differs.
    EXPECT_EQ(4u, writes.cpbDisCpus.size());
}

// NumBoostStates is one bit here: 2 refuses the whole load, BoostSrc with it (it was skipped
// while BoostSrc was written). The check names the key and what it holds; the load, should it
// meet the value, throws before any write.
TEST_F(VeskBoost, LoadedNumBoostStatesWiderThanItsFieldRefusesTheLoad)
{
    start(vesk(0x4u));
    BoostSettingsConfig::node(0, "NumBoostStates").setValue<unsigned int>(2);
    BoostSettingsConfig::node(0, "BoostSrc").setValue<unsigned int>(3);
    try {
        model()->checkConfig();
        ADD_FAILURE() << "the check passed NumBoostStates 2";
    } catch (const ConfigException& refusal) {
        EXPECT_STREQ(refusal.what(), "BoostSettings/NODE0/NumBoostStates = 2 is wider than its register field, which "
                                     "holds 0 to 1 (1 bit).");
    }
    EXPECT_THROW(model()->loadFromConfig(), ConfigException);
    EXPECT_EQ(0x4u, f4x15c());
    // The trace covers the check and the load, so neither of them wrote the register.
    EXPECT_TRUE(writesOf(machine()).node.empty());
    BoostSettingsConfig::node(0, "NumBoostStates").setValue<unsigned int>(1);
    EXPECT_NO_THROW(model()->checkConfig());
}

TEST_F(VeskBoost, LockedLoadOfAnotherNumBoostStatesUnlocksWritesAndRelocks)
{
    start(vesk(LOCK | 0x4u));
    BoostSettingsConfig::node(0, "NumBoostStates").setValue<unsigned int>(0);
    EXPECT_TRUE(model()->loadFromConfig());
    const Writes writes = writesOf(machine());
    // Each lock change is its handshake write followed by the update's own write.
    const std::vector<uint32_t> expected = {0x4u, 0x4u, 0x0u, LOCK, LOCK, 0x0u | LOCK};
    std::vector<uint32_t> values;
    for (const auto& write : writes.node)
        values.push_back(write.second);
    EXPECT_EQ(expected, values);
    EXPECT_EQ(LOCK, f4x15c());
    EXPECT_FALSE(model()->isNumBoostStatesUnchanged());
}

// The "sticky" lock stays set after the unlock attempt. The load then returns false instead of
// throwing, and BoostSrc and CpbDis, which need no unlock, are not written either.
TEST_F(VeskBoost, LockedLoadWhoseUnlockIsRefusedWritesNothingElse)
{
    start(vesk(LOCK | 0x4u, "sticky"));
    BoostSettingsConfig::node(0, "NumBoostStates").setValue<unsigned int>(0);
    BoostSettingsConfig::node(0, "BoostSrc").setValue<unsigned int>(3);
    Configuration::instance().child("BoostSettings").child("NODE0CPU1").child("CpbDis").setValue<bool>(true);
    EXPECT_FALSE(model()->loadFromConfig());
    const Writes writes = writesOf(machine());
    ASSERT_EQ(1u, writes.node.size());  // the refused unlock only
    EXPECT_TRUE(writes.cpbDisCpus.empty());
    EXPECT_EQ(LOCK | 0x4u, f4x15c());
    // The subtree shows the hardware again.
    EXPECT_EQ(0u, BoostSettingsConfig::node(0, "BoostSrc").getValue<unsigned int>());
}

// A file saved where D18F4x15C could not be read holds no value of its fields: the load leaves
// them as the register holds them, and the rest of the file is applied.
TEST_F(VeskBoost, LoadWithoutTheRegistersValuesLeavesThemAsTheyAre)
{
    start(vesk(0x5u));
    for (const char* key : {"BoostSrc", "BoostLock", "NumBoostStates"})
        Configuration::instance().child("BoostSettings").child("NODE0").child(key).clear();
    Configuration::instance().child("BoostSettings").child("NODE0CPU1").child("CpbDis").setValue<bool>(true);
    EXPECT_TRUE(model()->loadFromConfig());
    // 0x5 is BoostSrc 1 and NumBoostStates 1. The absent keys are not taken as 0, and after the
    // load BoostSrc is saved again from the register.
    EXPECT_EQ(0x5u, f4x15c());
    EXPECT_NE(0u, machine().peekMsr(1, MSR_C001_0015) & CPBDIS);
    EXPECT_EQ(1u, BoostSettingsConfig::node(0, "BoostSrc").getValue<unsigned int>());
}

// A write starts from the value just read, so without a successful read there is nothing to merge
// into and the register is left alone. For CpbDis this holds per CPU: one failed read makes
// writeCoreBoost() return false, yet the other three CPUs are still written.
TEST_F(VeskBoost, FailedReadWritesNothing)
{
    start(vesk(0x4u));
    machine().addFault(sim::Fault::pci(0, 4, D18F4x15C, sim::Access::Read));
    model()->setBoostSrc(3);
    EXPECT_FALSE(model()->writeNodeBoost());
    machine().addFault(sim::Fault::msr(MSR_C001_0015, sim::Access::Read, 2));
    EXPECT_FALSE(model()->writeCoreBoost());
    const Writes writes = writesOf(machine());
    EXPECT_TRUE(writes.node.empty());
    EXPECT_EQ(3u, writes.cpbDisCpus.size());
}

TEST_F(VeskBoost, OnTwoNodesOnlyNodeZerosRegisterAndCpbDisOfEveryCpu)
{
    start(vesk(0x4u, "normal", "vesk-2node"));
    for (const CPU* cpu : m_platform->topology().cpus())
        model()->setCpbDis(*cpu, true);
    model()->setBoostSrc(3);
    model()->writeNodeBoost();
    model()->writeCoreBoost();
    const Writes writes = writesOf(machine());
    ASSERT_EQ(1u, writes.node.size());
    EXPECT_EQ(0, writes.node[0].first);
    EXPECT_EQ(24u, writes.cpbDisCpus.size());
    // Node 1 keeps its register value, although CPUs of both nodes get their CpbDis.
    EXPECT_EQ(0x4u, f4x15c(1));
    EXPECT_TRUE(machine().peekMsr(23, MSR_C001_0015) & CPBDIS);
    model()->readCoreBoost();
    const CPU* last = m_platform->topology().cpus().back();
    EXPECT_TRUE(BoostSettingsConfig::cpu(last, "CpbDis").getValue<bool>());
}

} // namespace
