/*
 * Runs the per-node boost model of the cadi presets against a simulated machine and compares three
 * views of the same settings: the model, the registers and the "BoostSettings" keys. start() gets
 * the model from the family factory; a test then changes one view and moves the values on with
 * writeNodeBoost(), readNodeBoost() or loadFromConfig(). Keys have to be changed after start(),
 * because building the model saves the hardware's values in the configuration.
 */
#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "features/BoostSettingsConfig.h"
#include "features/CPUBoostSettingsCadi.h"
#include "features/CPUBoostSettingsParams.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "tests/support/SimulatedPlatform.h"

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr uint16_t D18F4x110 = 0x110;
constexpr uint16_t D18F4x15C = 0x15C;
constexpr uint16_t D18F4x16C = 0x16C;
// Bit 31 of D18F4x15C. LOCK | 0xB is thus a locked node with BoostSrc 3 in bits 0-1 and
// NumBoostStates 2 from bit 2 up.
constexpr uint32_t LOCK = 0x80000000u;

class CadiBoost : public ::testing::Test
{
protected:
    void SetUp() override { Configuration::resetForTesting(); }
    void TearDown() override { Configuration::resetForTesting(); }

    CPUBoostSettingsCadi* start(const sim::Profile& profile)
    {
        // Needed as a step of its own: reset(new ...) alone would build the new platform before
        // destroying the old one.
        m_platform.reset();  // one machine at a time
        m_platform.reset(new SimulatedPlatform(profile));
        CPUBoostSettingsParams params{&m_platform->accessor()};
        CPUBoostSettings* boost =
            FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(m_platform->accessor(), params);
        // Building the model accesses the machine too; clearing the trace here lets the tests
        // count just what they cause themselves.
        m_platform->machine().clearTrace();
        return dynamic_cast<CPUBoostSettingsCadi*>(boost);
    }
    // cadi-2node with node 1's D18F4x15C as given.
    static sim::Profile twoNodes(uint32_t node1F4x15C)
    {
        sim::Profile profile = sim::Profile::preset("cadi-2node");
        profile.setNodePci(1, 4, D18F4x15C, node1F4x15C);
        return profile;
    }
    sim::Machine& machine() { return m_platform->machine(); }
    uint32_t reg(int node, uint16_t offset) { return machine().peekNode(node, 4, offset); }
    // Counts PCI writes to whatever node and function, including ones that failed, so 0 means that
    // not even an attempt was made.
    int nodeWrites()
    {
        int count = 0;
        for (const sim::TraceEntry& e : machine().trace())
            count += e.write && e.space == sim::Space::Pci ? 1 : 0;
        return count;
    }

    std::unique_ptr<SimulatedPlatform> m_platform;
};

TEST_F(CadiBoost, TwoNodesHaveTheirOwnDevicesAndChildren)
{
    CPUBoostSettingsCadi* model = start(twoNodes(0x0000000Bu));
    ASSERT_NE(nullptr, model);
    EXPECT_FALSE(model->hasAutomaticMode());
    model->setBoostSrc(1, 1);
    model->setCStateCnt(0, 3);
    model->writeNodeBoost();
    std::set<int> devices;
    for (const sim::TraceEntry& e : machine().trace())
        if (e.space == sim::Space::Pci && e.write)
            devices.insert(e.device);
    // Node n answers at PCI device 0x18 + n, so both devices in the set prove that both nodes were
    // written.
    EXPECT_EQ((std::set<int>{0x18, 0x19}), devices);
    // BoostSrc goes from 3 to 1 while NumBoostStates stays 2: 0xB becomes 0x9.
    EXPECT_EQ(0x9u, reg(1, D18F4x15C));
    EXPECT_EQ(0x00000644u, reg(0, D18F4x16C));
    model->readNodeBoost();
    EXPECT_EQ(1u, BoostSettingsConfig::node(1, "BoostSrc").getValue<unsigned int>());
    EXPECT_EQ(3u, BoostSettingsConfig::node(0, "BoostSrc").getValue<unsigned int>());
    const CPU* last = m_platform->topology().cpus().back();
    EXPECT_EQ(1, last->node->id);
    EXPECT_EQ(15, last->apicId);
    EXPECT_FALSE(Configuration::instance().child("BoostSettings").child("NODE1CPU15").child("CpbDis").getValue<bool>());
}

// Node 1 is locked and node 0 is not, so one writeNodeBoost() has to treat them differently. On
// node 1 BoostSrc 0 arrives (0xB becomes 0x8) but NumBoostStates stays 2 and D18F4x110 keeps its
// value. On node 0 NumBoostStates 1 is written, giving 0x7, and that one change makes
// isNumBoostStatesUnchanged() false.
TEST_F(CadiBoost, ALockedNodeKeepsNumBoostStatesAndMinResTimer)
{
    CPUBoostSettingsCadi* model = start(twoNodes(LOCK | 0x0000000Bu));
    EXPECT_TRUE(model->boostLock(1));
    model->setNumBoostStates(1, 1);
    model->setMinResTimer(1, 7);
    model->setBoostSrc(1, 0);
    model->setNumBoostStates(0, 1);
    model->writeNodeBoost();
    EXPECT_EQ(LOCK | 0x8u, reg(1, D18F4x15C));
    EXPECT_EQ(0x00028064u, reg(1, D18F4x110));
    EXPECT_EQ(0x7u, reg(0, D18F4x15C));
    model->readNodeBoost();
    EXPECT_EQ(2u, model->numBoostStates(1));
    EXPECT_FALSE(model->isNumBoostStatesUnchanged());
}

TEST_F(CadiBoost, LoadWhereTheLockedNodesValuesAreEqualIsTaken)
{
    CPUBoostSettingsCadi* model = start(twoNodes(LOCK | 0x0000000Bu));
    BoostSettingsConfig::node(1, "BoostSrc").setValue<unsigned int>(1);
    // The key is a number but the field is a flag: 2 loads as true and is saved back as 1.
    BoostSettingsConfig::node(0, "FastCSampleTimer").setValue<unsigned int>(2);
    EXPECT_TRUE(model->loadFromConfig());
    EXPECT_EQ(LOCK | 0x9u, reg(1, D18F4x15C));
    EXPECT_TRUE(model->fastCSampleTimer(0));
    EXPECT_EQ(1u, BoostSettingsConfig::node(0, "FastCSampleTimer").getValue<unsigned int>());
    EXPECT_TRUE(model->isNumBoostStatesUnchanged());
}

// The load is all or nothing across nodes. Node 0's new BoostSrc would be allowed by itself, yet
// node 1's locked NumBoostStates refuses the load before a write, and the keys of both nodes
// return to the hardware's values.
TEST_F(CadiBoost, LoadThatChangesTheLockedSecondNodeChangesNothing)
{
    CPUBoostSettingsCadi* model = start(twoNodes(LOCK | 0x0000000Bu));
    BoostSettingsConfig::node(0, "BoostSrc").setValue<unsigned int>(1);
    BoostSettingsConfig::node(1, "NumBoostStates").setValue<unsigned int>(1);
    EXPECT_FALSE(model->loadFromConfig());
    EXPECT_EQ(0, nodeWrites());
    EXPECT_EQ(3u, model->boostSrc(0));
    EXPECT_EQ(3u, BoostSettingsConfig::node(0, "BoostSrc").getValue<unsigned int>());
    EXPECT_EQ(2u, BoostSettingsConfig::node(1, "NumBoostStates").getValue<unsigned int>());
}

TEST_F(CadiBoost, BitTwoOf16CIsWrittenAsLastRead)
{
    CPUBoostSettingsCadi* model = start(sim::Profile::preset("cadi"));
    machine().pokeNode(0, 4, D18F4x16C, 0x00000240u);  // bit 2 cleared behind the model
    model->writeNodeBoost();
    EXPECT_EQ(0x00000244u, reg(0, D18F4x16C));
}

// The change is on node 1 while node 0 stays at 2, so a comparison of node 0 alone would miss it.
TEST_F(CadiBoost, NumBoostStatesChangeOfAnyNodeIsSeen)
{
    CPUBoostSettingsCadi* model = start(twoNodes(0x0000000Bu));
    model->snapshotNumBoostStates();
    model->setNumBoostStates(1, 3);
    model->writeNodeBoost();
    model->readNodeBoost();
    EXPECT_FALSE(model->isNumBoostStatesUnchanged());
    EXPECT_TRUE(model->numBoostStatesChangedSinceSnapshot());
    EXPECT_EQ(2u, model->numBoostStates(0));
}

TEST_F(CadiBoost, TheLockIsReadOnlyAndNotSaved)
{
    CPUBoostSettingsCadi* model = start(sim::Profile::preset("cadi"));
    machine().pokeNode(0, 4, D18F4x15C, 0x0000000Bu);
    EXPECT_TRUE(model->setApmMasterEn(0, true));
    model->writeNodeBoost();
    // The poked 0x0B plus ApmMasterEn at bit 7; bit 31 stays clear.
    EXPECT_EQ(0x8Bu, reg(0, D18F4x15C));
}

} // namespace
