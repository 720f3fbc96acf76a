// The Vesk transition settings page against the simulated registers: saves, cancel and
// configuration loads, per node.

#include "highlevel/ui/settings/TransitionSettingsControllerVesk.h"

#include "app/ConfigException.h"
#include "app/Configuration.h"
#include "highlevel/ui/settings/TransitionSettingsEditorVesk.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "tests/highlevel/ui/settings/TransitionPageMachine.h"
#include "tests/support/CheckRefusal.h"
#include "tests/support/SimulatedPlatform.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace transitionpages;

namespace {

// The three offsets are used with PCI function 3, which reg() and writesTo() fill in themselves.
constexpr uint16_t F3xA0 = 0xA0;
constexpr uint16_t F3xD8 = 0xD8;
constexpr uint16_t F3xDC = 0xDC;

// Settings are kept per node: the node number picks the entry under transitionSettings, so a test
// can give each node its own value and check that nodes do not mix.
Configuration& transitionKey(int node, const char* name)
{
    return Configuration::instance().child("cpuSettings").child("transitionSettings").index(unsigned(node)).child(name);
}

// These settings live beside the transition keys, not under them, but use the same per-node index.
// The page signals changes to them, unlike changes to the transition keys.
Configuration& gfxKey(int node, const char* name)
{
    return Configuration::instance().child("cpuSettings").child("gfxNbPstateDis").index(unsigned(node)).child(name);
}

class VeskPage : public ::testing::Test
{
protected:
    void SetUp() override { Configuration::resetForTesting(); }
    // The page was built on the platform's accessor, so it goes first. The configuration is a
    // process-wide singleton and is reset last, so no key leaks into the next test.
    void TearDown() override
    {
        page.reset();
        platform.reset();
        Configuration::resetForTesting();
    }
    // Expects no page to exist yet, because the platform is replaced before the page; each test
    // calls it once.
    void build(const sim::Profile& profile)
    {
        platform.reset(new SimulatedPlatform(profile));
        page.reset(new TransitionSettingsControllerVesk(&platform->accessor(), nullptr, nullptr));
        // Drops the accesses made during construction, so the read and write counts in a test
        // cover just the steps that follow.
        platform->machine().clearTrace();
    }
    void build(const char* preset) { build(sim::Profile::preset(preset)); }

    // Finds the editor by its node's id rather than by its place in the stack. An id without an
    // editor gives nullptr, which widget() dereferences, so callers must pass a node the preset
    // has.
    TransitionSettingsEditorVesk* editor(int node)
    {
        QStackedWidget* stack = page->findChild<QStackedWidget*>();
        for (int i = 0; i < stack->count(); ++i) {
            auto* editor = static_cast<TransitionSettingsEditorVesk*>(stack->widget(i));
            if (editor->node()->id == node)
                return editor;
        }
        return nullptr;
    }
    template <class T>
    T* widget(int node, const char* name)
    {
        return editor(node)->findChild<T*>(QString::fromLatin1(name));
    }
    const CPU* cpuOf(int node, int nth = 0)
    {
        // Both arguments are positions, checked by at(), so a wrong one throws instead of reading
        // out of bounds.
        return platform->topology().nodes().at(std::size_t(node))->cpus.at(std::size_t(nth));
    }
    uint32_t reg(int node, uint16_t offset) { return nodeRegister(platform->machine(), node, 3, offset); }
    // Counts individual register writes, not changed values: writing back the same value counts
    // too.
    int writesTo(int node, uint16_t offset)
    {
        int count = 0;
        for (const NbWrite& write : nbWrites(platform->machine()))
            count += write.node == node && write.function == 3 && write.offset == offset;
        return count;
    }

    std::unique_ptr<SimulatedPlatform> platform;
    std::unique_ptr<TransitionSettingsControllerVesk> page;
};

TEST_F(VeskPage, BuildingShowsTheRegistersAndWritesNothing)
{
    build("vesk");
    EXPECT_TRUE(nbWrites(platform->machine()).empty());
    EXPECT_EQ(widget<QComboBox>(0, "m_PllLockTime")->currentText(), "1 us");
    // The preset's D18F3xD8 is 0x03000016: bits 4 to 6 give ramp time 1 and bits 0 to 2 give slam
    // time 6.
    EXPECT_EQ(widget<QComboBox>(0, "m_vsRampTime")->currentIndex(), 1);
    EXPECT_EQ(widget<QComboBox>(0, "m_vsSlamTime")->currentIndex(), 6);
    EXPECT_EQ(transitionKey(0, "vsSlamTime").getValue<int>(), 6);
    EXPECT_EQ(gfxKey(0, "setFor").getValue<int>(), 500);
    EXPECT_EQ(gfxKey(0, "clearFor").getValue<int>(), 500);
    EXPECT_FALSE(gfxKey(0, "cycleDuringExecAll").getValue<bool>());
    // isHidden() tells whether the group itself was hidden. isVisible() would be false for every
    // widget here, as the page is never shown.
    EXPECT_TRUE(widget<QGroupBox>(0, "m_altVidGroup")->isHidden());
    EXPECT_TRUE(widget<QGroupBox>(0, "m_gfxNbPstateDis")->isHidden());
}

TEST_F(VeskPage, SaveGivesEveryTickedNodeTheShownEditorsValues)
{
    build("vesk-2node");
    // Selecting a CPU of node 1 brings that node's editor to the front, and the save takes its
    // values from the shown editor.
    page->onCPUSelected(cpuOf(1));
    widget<QComboBox>(1, "m_vsRampTime")->setCurrentIndex(5);
    widget<QComboBox>(1, "m_PllLockTime")->setCurrentIndex(3);
    widget<QSpinBox>(1, "m_gfxnb_setFor")->setValue(700);
    widget<QComboBox>(0, "m_vsRampTime")->setCurrentIndex(2); // unsaved edit on a hidden editor

    // Node 1 is ticked through two of its CPUs, so the write counts below also prove that a node
    // is written once, not once per CPU.
    CPUTopology::CPUs cpus = {const_cast<CPU*>(cpuOf(0)), const_cast<CPU*>(cpuOf(1)),
                              const_cast<CPU*>(cpuOf(1, 1))};
    page->onSave(cpus);

    for (int node : {0, 1}) {
        EXPECT_EQ((reg(node, F3xD8) >> 4) & 7u, 5u) << node;
        EXPECT_EQ((reg(node, F3xA0) >> 11) & 7u, 3u) << node;
        // Everything outside the ramp time field must survive: 0x03000016 with ramp time 5 becomes
        // 0x03000056, and masking out 0x70 leaves 0x03000006.
        EXPECT_EQ(reg(node, F3xD8) & ~0x70u, 0x03000006u) << node;
        EXPECT_EQ(writesTo(node, F3xA0), 2) << node;   // PllLockTime, SlamVidMode
        EXPECT_EQ(writesTo(node, F3xD8), 2) << node;   // VSRampTime, VSSlamTime
        EXPECT_EQ(gfxKey(node, "setFor").getValue<int>(), 700) << node;
        EXPECT_EQ(transitionKey(node, "vsRampTime").getValue<int>(), 5) << node;
    }
    // The preset has four nodes; the two that were not ticked must stay untouched.
    for (int node : {2, 3})
        EXPECT_EQ(writesTo(node, F3xD8) + writesTo(node, F3xA0), 0) << node;
    EXPECT_EQ(widget<QComboBox>(0, "m_vsRampTime")->currentIndex(), 5); // node 0's edit dropped
    EXPECT_EQ(widget<QSpinBox>(0, "m_gfxnb_setFor")->value(), 700);
}

TEST_F(VeskPage, EmptySaveWritesNothingAndRereadsEveryEditor)
{
    build("vesk-2node");
    widget<QComboBox>(1, "m_vsSlamTime")->setCurrentIndex(0);
    // Changes node 0's register behind the page's back to ramp time 3 and slam time 3. The poke
    // does not count as a write, so the trace can still be expected empty.
    platform->machine().pokePci(0, 0x18, 3, F3xD8, 0x03000033u);
    CPUTopology::CPUs none;
    page->onSave(none);
    EXPECT_TRUE(nbWrites(platform->machine()).empty());
    // Node 1's unsaved 0 gives way to the register's 6, though no CPU was ticked.
    EXPECT_EQ(widget<QComboBox>(1, "m_vsSlamTime")->currentIndex(), 6);
    EXPECT_EQ(widget<QComboBox>(0, "m_vsRampTime")->currentIndex(), 3);
    EXPECT_EQ(transitionKey(0, "vsRampTime").getValue<int>(), 3);
}

TEST_F(VeskPage, CancelRestoresTheBoxesAndWritesNothing)
{
    build("vesk");
    widget<QComboBox>(0, "m_SlamVidMode")->setCurrentIndex(1);
    page->onCancel();
    EXPECT_TRUE(nbWrites(platform->machine()).empty());
    EXPECT_EQ(widget<QComboBox>(0, "m_SlamVidMode")->currentIndex(), 0);
}

TEST_F(VeskPage, WithoutAltVidRegisterDCIsNeverTouched)
{
    // With this signature the page offers no alternative VID settings; the next test uses one that
    // does.
    build(withSignature("vesk", 0x00100F62u));
    CPUTopology::CPUs cpus = {const_cast<CPU*>(cpuOf(0))};
    page->onSave(cpus);
    page->onConfigLoaded();
    page->onCancel();
    // Covers all three paths above: save, load and cancel.
    EXPECT_EQ(nbReads(platform->machine(), 3, F3xDC), 0);
    EXPECT_EQ(writesTo(0, F3xDC), 0);
    EXPECT_EQ(widget<QComboBox>(0, "m_slamTimeMode")->count(), 0);
    EXPECT_EQ(transitionKey(0, "vsSlamTime").getValue<int>(), widget<QComboBox>(0, "m_vsSlamTime")->currentIndex());
    // The keys of the missing fields hold no value, so reading them throws rather than giving a
    // default.
    for (const char* key : {"altvidVSSlamTime", "slamTimeMode"})
        EXPECT_ANY_THROW(transitionKey(0, key).getValue<int>()) << key;
}

TEST_F(VeskPage, WithAltVidSaveWritesTheSlamTimeModeTable)
{
    build(withSignature("vesk", 0x00100F63u));
    QComboBox* mode = widget<QComboBox>(0, "m_slamTimeMode");
    ASSERT_EQ(mode->count(), 4);
    EXPECT_EQ(mode->view()->parent() != nullptr, true); // the table belongs to the box
    mode->setCurrentIndex(2);
    widget<QComboBox>(0, "m_altvidVSSlamTime")->setCurrentIndex(6);
    CPUTopology::CPUs cpus = {const_cast<CPU*>(cpuOf(0))};
    page->onSave(cpus);
    // Slam time 6 shifted by 29 gives 0xC0000000 and mode 2 shifted by 27 gives 0x10000000,
    // together 0xD0000000. The remaining 0x400 comes from neither box.
    EXPECT_EQ(reg(0, F3xDC), 0xD0000400u);
    EXPECT_EQ(transitionKey(0, "slamTimeMode").getValue<int>(), 2);
    EXPECT_EQ(transitionKey(0, "altvidVSSlamTime").getValue<int>(), 6);
}

TEST_F(VeskPage, ConfigurationLoadWritesEveryNodeAndSignalsOnlyGfxChanges)
{
    build("vesk-2node");
    QSignalSpy changes(page.get(), SIGNAL(change()));
    for (int node = 0; node < 4; ++node)
        transitionKey(node, "vsSlamTime").setValue<int>(node + 1);
    page->onConfigLoaded();
    for (int node = 0; node < 4; ++node) {
        EXPECT_EQ(reg(node, F3xD8) & 7u, unsigned(node + 1)) << node;
        EXPECT_EQ(widget<QComboBox>(node, "m_vsSlamTime")->currentIndex(), node + 1);
    }
    EXPECT_EQ(changes.count(), 0);
    gfxKey(2, "clearFor").setValue<int>(900);
    gfxKey(3, "cycleDuringExecAll").setValue<bool>(true);
    page->onConfigLoaded();
    // The spy counts across both loads: the first added nothing, the second one signal for node 2
    // and one for node 3.
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(VeskPage, PllLockTimeWithoutAnItemSurvivesSaveAndLoad)
{
    sim::Profile profile = sim::Profile::preset("vesk");
    // Bits 11 to 13 of 0x3280 hold 6, a lock time the box has no item for.
    profile.setNodePciAll(3, F3xA0, 0x00003280u);
    build(profile);
    // The box can only show -1, so the key carries the real value. Save and load must keep that 6
    // and not take the box's index.
    EXPECT_EQ(widget<QComboBox>(0, "m_PllLockTime")->currentIndex(), -1);
    EXPECT_EQ(transitionKey(0, "pllLockTime").getValue<int>(), 6);
    CPUTopology::CPUs cpus = {const_cast<CPU*>(cpuOf(0))};
    page->onSave(cpus);
    EXPECT_EQ(reg(0, F3xA0), 0x00003280u);
    page->onConfigLoaded();
    EXPECT_EQ(reg(0, F3xA0), 0x00003280u);
    EXPECT_EQ(transitionKey(0, "pllLockTime").getValue<int>(), 6);
}

// A key outside its field refuses the whole load: the load check names it, and the load
// itself throws before it writes a register (the key was skipped while the rest was written).
TEST_F(VeskPage, LoadedKeysOutsideTheirFieldAreRefused)
{
    build("vesk");
    // Here value is the bad key and shown is the index the box must still have afterwards, which
    // is the register's own value.
    struct Case { const char* key; int value; const char* box; int shown; };
    // Each value just misses or exceeds its field: 9 and 8 do not fit three bits, 2 does not fit
    // one bit, and -1 is below zero. Cut to three bits, 9 would pass as a valid 1.
    for (const Case& c : {Case{"pllLockTime", 9, "m_PllLockTime", 0}, Case{"pllLockTime", -1, "m_PllLockTime", 0},
                          Case{"slamVIDMode", 2, "m_SlamVidMode", 0}, Case{"vsRampTime", 8, "m_vsRampTime", 1}}) {
        // Cancel refills the keys from the registers, so the bad key of the previous round cannot
        // cause this round's refusal.
        page->onCancel();
        platform->machine().clearTrace();
        transitionKey(0, c.key).setValue<int>(c.value);
        const std::string refusal = checkRefusal(*page);
        EXPECT_NE(refusal.find(std::string("The transition settings key ") + c.key + " = " + std::to_string(c.value)),
                  std::string::npos)
            << refusal;
        EXPECT_THROW(page->onConfigLoaded(), ConfigException);
        EXPECT_EQ(widget<QComboBox>(0, c.box)->currentIndex(), c.shown) << c.key << c.value;
        // Both registers are checked in every round, since a bad key for one must also stop writes
        // to the other.
        EXPECT_EQ(reg(0, F3xA0), 0x00000280u) << c.key << c.value;
        EXPECT_EQ(reg(0, F3xD8), 0x03000016u) << c.key << c.value;
    }
}

} // namespace
