/*
 * Runs the boost model shared by the Sorn and Pirk families against a simulated machine, covering
 * its standard and automatic modes, the boost lock, the force bits per core and loading from the
 * configuration. The model keeps requested values apart from applied ones: a requested mode or
 * lock takes effect in writeNodeBoost(), while writeCoreBoost() handles the force bits and CpbDis.
 * start() has to come before a test changes keys, since building the model saves the hardware's
 * values there. The trace of the machine shows which writes were made and in which order.
 */
#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "features/BoostSettingsConfig.h"
#include "features/CPUBoostSettingsParams.h"
#include "features/CPUBoostSettingsPirk.h"
#include "features/CPUBoostSettingsSorn.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "tests/support/SimulatedPlatform.h"

#include <gtest/gtest.h>

namespace {

constexpr uint16_t D18F4x110 = 0x110;
constexpr uint16_t D18F4x15C = 0x15C;
constexpr uint32_t MSR_C001_0015 = 0xC0010015u;
constexpr uint32_t LOCK = 0x80000000u;

struct Write
{
    uint16_t reg;
    uint32_t value;
};

// Lists the successful function 4 writes in the order they were made, so a test can check the
// sequence as well as the values. Failed writes are left out.
std::vector<Write> nodeWrites(sim::Machine& machine)
{
    std::vector<Write> writes;
    for (const sim::TraceEntry& e : machine.trace())
        if (e.write && e.ok && e.space == sim::Space::Pci && e.function == 4)
            writes.push_back({uint16_t(e.reg), uint32_t(e.value)});
    return writes;
}

int msrWrites(sim::Machine& machine)
{
    int count = 0;
    for (const sim::TraceEntry& e : machine.trace())
        count += e.write && e.space == sim::Space::Msr && e.reg == MSR_C001_0015 ? 1 : 0;
    return count;
}

class SornPirkBoost : public ::testing::Test
{
protected:
    void SetUp() override { Configuration::resetForTesting(); }
    void TearDown() override { Configuration::resetForTesting(); }

    // Returns the model through its common Sorn and Pirk base. The cast gives null when the
    // factory supplies no model or one of another family. The model is not the test's to delete,
    // and the trace is cleared so that accesses made while building it are not counted.
    CPUBoostSettingsSornPirk* start(sim::Profile profile)
    {
        m_platform.reset();  // one machine at a time
        m_platform.reset(new SimulatedPlatform(profile));
        CPUBoostSettingsParams params{&m_platform->accessor()};
        CPUBoostSettings* boost =
            FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(m_platform->accessor(), params);
        m_platform->machine().clearTrace();
        return dynamic_cast<CPUBoostSettingsSornPirk*>(boost);
    }
    // The default D18F4x110 holds MinResTimer 20 (0x14 from bit 16) and CSampleTimer 0x064 in the
    // low bits, with FastCSampleTimer (bit 12) clear. A D18F4x15C of 0x7 is BoostSrc 3 and
    // NumBoostStates 1, unlocked.
    static sim::Profile sorn(uint32_t f4x15c, uint32_t f4x110 = 0x00140064u)
    {
        sim::Profile profile = sim::Profile::preset("sorn");
        profile.setNodePciAll(4, D18F4x15C, f4x15c);
        profile.setNodePciAll(4, D18F4x110, f4x110);
        return profile;
    }
    // The index is a position in the topology's list. The CPU belongs to the current platform, so
    // fetch it again after another start().
    const CPU& cpu(int index) { return *m_platform->topology().cpus()[size_t(index)]; }
    sim::Machine& machine() { return m_platform->machine(); }
    uint32_t reg(uint16_t offset) { return machine().peekNode(0, 4, offset); }

    std::unique_ptr<SimulatedPlatform> m_platform;
};

TEST_F(SornPirkBoost, FactoriesServeTheirFamilies)
{
    EXPECT_NE(nullptr, dynamic_cast<CPUBoostSettingsSorn*>(start(sim::Profile::preset("sorn"))));
    EXPECT_NE(nullptr, dynamic_cast<CPUBoostSettingsPirk*>(start(sim::Profile::preset("pirk"))));
    EXPECT_NE(nullptr, dynamic_cast<CPUBoostSettingsPirk*>(start(sim::Profile::preset("pirk2"))));
}

TEST_F(SornPirkBoost, AFreshModelIsStandardAndWritesTheForceBits)
{
    CPUBoostSettingsSornPirk* model = start(sorn(0x7u));
    ASSERT_NE(nullptr, model);
    EXPECT_EQ(1, model->standardMode());
    EXPECT_FALSE(model->isAutomaticMode());
    EXPECT_TRUE(model->hasAutomaticMode());
    model->setForceBoost(cpu(1), true);
    model->setForceThrottle(cpu(3), true);
    EXPECT_TRUE(model->writeCoreBoost());
    // ForceBoost of core n is bit 16 + n and ForceThrottle is bit 8 + n: core 1 gives bit 17, core
    // 3 gives bit 11.
    EXPECT_EQ(0x7u | (1u << 17) | (1u << 11), reg(D18F4x15C));
    EXPECT_EQ(4, msrWrites(machine()));
}

// setAutomaticMode() is just a request until writeNodeBoost() applies it. From then on
// writeCoreBoost() leaves D18F4x15C alone, so the ForceBoost set here causes no node write, while
// CpbDis (bit 25 of C001_0015) still reaches the CPUs.
TEST_F(SornPirkBoost, AutomaticModeWritesOnlyCpbDis)
{
    CPUBoostSettingsSornPirk* model = start(sorn(0x7u));
    model->setAutomaticMode();
    EXPECT_EQ(1, model->standardMode());  // applied on the next node write
    model->writeNodeBoost();
    EXPECT_TRUE(model->isAutomaticMode());
    machine().clearTrace();
    model->setForceBoost(cpu(0), true);
    model->setCpbDis(cpu(2), true);
    model->writeCoreBoost();
    EXPECT_TRUE(nodeWrites(machine()).empty());
    EXPECT_EQ(4, msrWrites(machine()));
    EXPECT_TRUE(machine().peekMsr(2, MSR_C001_0015) & (1ull << 25));
    model->readNodeBoost();
    EXPECT_TRUE(BoostSettingsConfig::node(0, "AutomaticMode").getValue<bool>());
}

TEST_F(SornPirkBoost, LockedNodeWriteKeepsTheProtectedFieldsAndWrites110First)
{
    CPUBoostSettingsSornPirk* model = start(sorn(LOCK | 0x7u));
    model->setGnbBoostEn(true);
    model->setMinResTimer(5);
    model->setNumBoostStates(3);
    model->setBoostSrc(1);
    model->setThrottleCoreTimer(9);
    model->setBoostEnAllCores(true);
    model->setThrottleOneCore(true);
    model->setCSampleTimer(0x123);
    model->setFastCSampleTimer(true);
    EXPECT_TRUE(model->writeNodeBoost());
    const std::vector<Write> writes = nodeWrites(machine());
    ASSERT_EQ(2u, writes.size());
    EXPECT_EQ(D18F4x110, writes[0].reg);
    EXPECT_EQ(D18F4x15C, writes[1].reg);
    // CSampleTimer 0x123 and FastCSampleTimer (0x1000) are taken in spite of the lock.
    EXPECT_EQ(0x00141123u, reg(D18F4x110));  // MinResTimer 20 kept
    // ThrottleCoreTimer 9 stands from bit 24. The low 0x5 is the new BoostSrc 1 with the old
    // NumBoostStates 1; the requested 3 is dropped because of the lock.
    EXPECT_EQ(LOCK | (1u << 29) | (9u << 24) | (1u << 6) | 0x5u, reg(D18F4x15C));
}

// A file whose BoostLock differs from the hardware is refused as a whole. Neither the node
// registers nor C001_0015 are written, and the key goes back to the hardware's false.
TEST_F(SornPirkBoost, LoadWhoseBoostLockDiffersWritesNothing)
{
    CPUBoostSettingsSornPirk* model = start(sorn(0x7u));
    BoostSettingsConfig::node(0, "BoostLock").setValue<bool>(true);
    EXPECT_FALSE(model->loadFromConfig());
    EXPECT_TRUE(nodeWrites(machine()).empty());
    EXPECT_EQ(0, msrWrites(machine()));
    EXPECT_FALSE(BoostSettingsConfig::node(0, "BoostLock").getValue<bool>());
}

TEST_F(SornPirkBoost, LoadOfAnotherBoostSrcSetsTheFieldOnly)
{
    CPUBoostSettingsSornPirk* model = start(sorn(0x7u));
    BoostSettingsConfig::node(0, "BoostSrc").setValue<unsigned int>(1);
    EXPECT_TRUE(model->loadFromConfig());
    // BoostSrc 3 becomes 1 and NumBoostStates 1 stays: 0x7 becomes 0x5.
    EXPECT_EQ(0x5u, reg(D18F4x15C));
    EXPECT_EQ(1u, BoostSettingsConfig::node(0, "BoostSrc").getValue<unsigned int>());
}

// The load succeeds, but force bits in the file are not carried to the register; the key then
// shows the hardware's false again.
TEST_F(SornPirkBoost, LoadThatDiffersOnlyInForceBitsDoesNotApplyThem)
{
    CPUBoostSettingsSornPirk* model = start(sorn(0x7u));
    BoostSettingsConfig::cpu(&cpu(1), "ForceBoost").setValue<bool>(true);
    BoostSettingsConfig::cpu(&cpu(2), "ForceThrottle").setValue<bool>(true);
    EXPECT_TRUE(model->loadFromConfig());
    EXPECT_EQ(0x7u, reg(D18F4x15C));
    EXPECT_FALSE(BoostSettingsConfig::cpu(&cpu(1), "ForceBoost").getValue<bool>());
}

TEST_F(SornPirkBoost, LockedLoadThatChangesTheGroupIsRefused)
{
    CPUBoostSettingsSornPirk* model = start(sorn(LOCK | 0x7u));
    BoostSettingsConfig::node(0, "MinResTimer").setValue<unsigned int>(21);
    EXPECT_FALSE(model->loadFromConfig());
    // The refused load has put the hardware's values back in the keys, so this second load is
    // refused for its mode alone.
    BoostSettingsConfig::node(0, "AutomaticMode").setValue<bool>(true);
    EXPECT_FALSE(model->loadFromConfig());
    EXPECT_TRUE(nodeWrites(machine()).empty());
}

TEST_F(SornPirkBoost, LoadedModeAndFastCSampleTimerTwo)
{
    CPUBoostSettingsSornPirk* model = start(sorn(0x7u));
    BoostSettingsConfig::node(0, "AutomaticMode").setValue<bool>(true);
    BoostSettingsConfig::node(0, "FastCSampleTimer").setValue<unsigned int>(2);
    EXPECT_TRUE(model->loadFromConfig());
    EXPECT_TRUE(model->isAutomaticMode());
    EXPECT_TRUE(model->fastCSampleTimer());
    EXPECT_EQ(1u, BoostSettingsConfig::node(0, "FastCSampleTimer").getValue<unsigned int>());
    // Bit 12 is added to the default 0x00140064; the key's 2 counts as true and is saved as 1.
    EXPECT_EQ(0x00141064u, reg(D18F4x110));
}

TEST_F(SornPirkBoost, ForceBitsOfAbsentCoresKeepTheirCoreIds)
{
    sim::Profile twoCores = sorn(0x7u | (0xFu << 16));
    // The CPU list and the processor count of the system have to agree, so both are cut to two.
    twoCores.cpus.resize(2);
    twoCores.os.processorCount = 2;
    CPUBoostSettingsSornPirk* model = start(twoCores);
    ASSERT_NE(nullptr, model);
    // Cores 2 and 3 do not exist, yet their bits were read under their ids and go back so.
    machine().pokeNode(0, 4, D18F4x15C, 0x7u);
    // The model still holds the four ForceBoost bits it read when it was built, so this write
    // restores 0xF from bit 16 although the register was poked to 0x7.
    model->writeCoreBoost();
    EXPECT_EQ(0x7u | (0xFu << 16), reg(D18F4x15C));
}

TEST_F(SornPirkBoost, PirkKeepsTheBitsOfCoresTwoAndThree)
{
    sim::Profile pirk = sim::Profile::preset("pirk");
    pirk.setNodePciAll(4, D18F4x15C, 0x000F0F00u);
    CPUBoostSettingsSornPirk* model = start(pirk);
    model->setForceBoost(cpu(0), false);
    model->setForceThrottle(cpu(1), false);
    model->writeCoreBoost();
    // Clearing core 0's ForceBoost (bit 16) turns 0xF into 0xE, and clearing core 1's
    // ForceThrottle (bit 9) turns 0xF into 0xD.
    EXPECT_EQ(0x000E0D00u, reg(D18F4x15C));
}

// The keys follow the hardware as soon as it is read, on Pirk as on Sorn: a file saved right
// after the per-CPU page's save holds what the save wrote.
TEST_F(SornPirkBoost, ReadCoreBoostSavesOnBothFamilies)
{
    for (const char* preset : {"sorn", "pirk"}) {
        SCOPED_TRACE(preset);
        // SetUp() runs once for the whole test, so the second family needs its own reset to start
        // without the first one's keys.
        Configuration::resetForTesting();
        CPUBoostSettingsSornPirk* model = start(sim::Profile::preset(preset));
        machine().pokeMsr(1, MSR_C001_0015, machine().peekMsr(1, MSR_C001_0015) | (1ull << 25));
        model->readCoreBoost();
        EXPECT_TRUE(model->cpbDis(cpu(1)));
        EXPECT_TRUE(BoostSettingsConfig::cpu(&cpu(1), "CpbDis").getValue<bool>());
    }
}

// The lock appears behind the model after automatic mode was applied, and readNodeBoost() makes
// the model aware of it. The next writeNodeBoost() returns false without a write; the requested
// BoostSrc 1 and the mode stay in the model.
TEST_F(SornPirkBoost, LockFoundSetInAutomaticModeIsFatalAndWritesNothing)
{
    CPUBoostSettingsSornPirk* model = start(sorn(0x7u));
    model->setAutomaticMode();
    model->writeNodeBoost();
    machine().pokeNode(0, 4, D18F4x15C, LOCK | 0x7u);
    model->readNodeBoost();
    machine().clearTrace();
    model->setBoostSrc(1);
    EXPECT_FALSE(model->writeNodeBoost());
    EXPECT_TRUE(nodeWrites(machine()).empty());
    EXPECT_EQ(1u, model->boostSrc());
    EXPECT_TRUE(model->isAutomaticMode());
}

TEST_F(SornPirkBoost, RefusedLockRestoresTheRequestedLockAndMode)
{
    sim::Profile profile = sorn(0x7u);
    profile.behaviour.insert("boostLock", "ignoreWrites");
    CPUBoostSettingsSornPirk* model = start(profile);
    model->setBoostLock(true);
    model->setAutomaticMode();
    EXPECT_THROW(model->writeNodeBoost(), std::exception);
    EXPECT_FALSE(model->requestedBoostLock());
    EXPECT_EQ(1, model->requestedStandardMode());
    // The one write is the attempt to set the lock. Its failure throws before the mode or another
    // field is written, and both requests fall back to what the hardware has.
    ASSERT_EQ(1u, nodeWrites(machine()).size());
}

} // namespace
