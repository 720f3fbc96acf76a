// The Taly, Cadi, Sorn and Pirk transition settings pages against the simulated registers,
// and which family gets which page.

#include "highlevel/ui/settings/TransitionSettingsControllerCadi.h"
#include "highlevel/ui/settings/TransitionSettingsControllerPirk.h"
#include "highlevel/ui/settings/TransitionSettingsControllerSorn.h"
#include "highlevel/ui/settings/TransitionSettingsControllerTaly.h"

#include "app/ConfigException.h"
#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "highlevel/ui/settings/TransitionSettingsParams.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "tests/highlevel/ui/settings/TransitionPageMachine.h"
#include "tests/support/CheckRefusal.h"
#include "tests/support/SimulatedPlatform.h"
#include "tests/transition/CapturedLog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPixmap>
#include <QSignalSpy>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeinfo>

using namespace transitionpages;

namespace {

// Register offsets in the northbridge functions 3 and 4. 1ACh lies beyond the first 256 bytes of
// configuration space, which is why nbWrites() keeps twelve bits of the offset.
constexpr uint16_t F3xD8 = 0xD8;
constexpr uint16_t F4x1AC = 0x1AC;

// The Taly, Sorn and Pirk keys lie directly under transitionSettings, without a node index.
Configuration& key(const char* name)
{
    return Configuration::instance().child("cpuSettings").child("transitionSettings").child(name);
}

// The Cadi keys have their own branch, with a capital T, and are named by the PCI device number
// rather than the node id: node 0 is device 18h, so Node24, and node 1 is Node25.
Configuration& cadiKey(int device)
{
    return Configuration::instance().child("cpuSettings").child("TransitionSettings")
        .child("Node" + std::to_string(device)).child("VSRampSlamTime");
}

class FamilyPage : public ::testing::Test
{
protected:
    void SetUp() override { Configuration::resetForTesting(); }
    void TearDown() override
    {
        // The page holds a pointer to the platform's accessor, so it goes first.
        page.reset();
        platform.reset();
        Configuration::resetForTesting();
    }
    void build(const sim::Profile& profile)
    {
        // The old platform is replaced before the old page. A test that builds more than once
        // therefore resets the page itself beforehand, as the loops further down do.
        platform.reset(new SimulatedPlatform(profile));
        // No P-state tables are passed: these pages work on the registers through the accessor.
        // For a family without a page the result is null.
        page.reset(FamilyFactory<TransitionSettingsController, TransitionSettingsParams>::createForSystem(
            platform->accessor(), TransitionSettingsParams{&platform->accessor(), nullptr, nullptr}));
        // Drops the accesses made while the page was built, so that writes() holds only what the
        // test caused.
        platform->machine().clearTrace();
    }
    void build(const char* preset) { build(sim::Profile::preset(preset)); }
    template <class T>
    T* widget(const char* name, QWidget* in = nullptr)
    {
        // Pages with one editor per node repeat the object names, so a test passes the editor it
        // means. Without it the whole page is searched.
        return (in ? in : page.get())->findChild<T*>(QString::fromLatin1(name));
    }
    CPUTopology::CPUs cpusOf(std::initializer_list<int> nodes)
    {
        CPUTopology::CPUs cpus;
        // One CPU is enough to tick a node, so the first of each is taken.
        for (int node : nodes)
            cpus.push_back(platform->topology().nodes().at(std::size_t(node))->cpus.front());
        return cpus;
    }
    uint32_t reg(int node, int function, uint16_t offset)
    {
        return nodeRegister(platform->machine(), node, function, offset);
    }
    std::vector<NbWrite> writes() { return nbWrites(platform->machine()); }

    std::unique_ptr<SimulatedPlatform> platform;
    std::unique_ptr<TransitionSettingsController> page;
};

// --- Taly -----------------------------------------------------------------------------------

TEST_F(FamilyPage, TalySaveAndLoadWriteNodeZeroAndItsKeys)
{
    build("taly");
    ASSERT_TRUE(dynamic_cast<TransitionSettingsControllerTaly*>(page.get()));
    // F3xD8 starts as 03000016h: bits 0 to 2 give vsSlamTime 6, bits 4 to 6 give altVIDSlamTime 1.
    EXPECT_EQ(key("vsSlamTime").getValue<int>(), 6);
    EXPECT_EQ(key("altVIDSlamTime").getValue<int>(), 1);
    // The combo box index is the field value, so index 4 is stored as 4.
    widget<QComboBox>("m_vsSlamTime")->setCurrentIndex(4); // "60 us"
    EXPECT_EQ(widget<QComboBox>("m_vsSlamTime")->currentText(), "60 us");

    // One action and the state expected after it: the register, the vsSlamTime key and the number
    // of northbridge writes. The steps build on each other, so their order matters.
    struct Step { const char* name; std::function<void()> act; uint32_t d8; int vsSlamKey; int writes; };
    CPUTopology::CPUs none;
    CPUTopology::CPUs some = cpusOf({0});
    // The empty save keeps the selected "60 us", unlike on the Brix page, and the next save turns
    // 16h into 14h. The load puts 7 into bits 4 to 6, giving 74h. Saving and loading make two
    // writes even when a value stays the same; the empty save and cancel make none.
    std::vector<Step> steps = {
        {"empty save", [&] { page->onSave(none); }, 0x03000016u, 6, 0},
        {"save", [&] { page->onSave(some); }, 0x03000014u, 4, 2},
        {"load", [&] { key("altVIDSlamTime").setValue<int>(7); page->onConfigLoaded(); }, 0x03000074u, 4, 2},
        {"save after load", [&] { page->onSave(some); }, 0x03000074u, 4, 2},
        {"cancel", [&] { widget<QComboBox>("m_vsSlamTime")->setCurrentIndex(0); page->onCancel(); },
         0x03000074u, 4, 0},
    };
    for (const Step& step : steps) {
        // Cleared per step, so the write count belongs to that step alone.
        platform->machine().clearTrace();
        step.act();
        EXPECT_EQ(reg(0, 3, F3xD8), step.d8) << step.name;
        EXPECT_EQ(key("vsSlamTime").getValue<int>(), step.vsSlamKey) << step.name;
        EXPECT_EQ(int(writes().size()), step.writes) << step.name;
    }
    EXPECT_EQ(widget<QComboBox>("m_altVidSlamTime")->currentText(), "500 us");
    // Cancel brought the index back from 0 to the saved 4.
    EXPECT_EQ(widget<QComboBox>("m_vsSlamTime")->currentIndex(), 4);
}

// A key outside its field refuses the whole load: the load check names it, and the load
// itself throws before it takes any key (the key was skipped while the rest was loaded).
TEST_F(FamilyPage, TalyRefusesALoadedKeyOutsideItsField)
{
    build("taly");
    // 8 needs a fourth bit. Cut to three bits it would become 0, a valid but different time.
    key("vsSlamTime").setValue<int>(8);
    EXPECT_EQ(checkRefusal(*page),
              "The transition settings key vsSlamTime = 8 is wider than its register field, which holds 0 to 7 (3 bits).");
    EXPECT_THROW(page->onConfigLoaded(), ConfigException);
    EXPECT_EQ(widget<QComboBox>("m_vsSlamTime")->currentIndex(), 6);
    CPUTopology::CPUs cpus = cpusOf({0});
    // Saving afterwards writes the 6 still shown, so the refused 8 has not reached the page by
    // another way.
    page->onSave(cpus);
    EXPECT_EQ(reg(0, 3, F3xD8) & 7u, 6u);
}

// --- Cadi -----------------------------------------------------------------------------------

TEST_F(FamilyPage, CadiKeysLieUnderTheDeviceNumbers)
{
    sim::Profile profile = sim::Profile::preset("cadi-2node");
    // Gives node 1 a value of its own, 3 in bits 4 to 6 against 1 on node 0, so that mixed-up
    // nodes would show.
    profile.setNodePci(1, 3, F3xD8, 0x03000036u);
    build(profile);
    EXPECT_EQ(cadiKey(24).getValue<unsigned int>(), 1u);
    EXPECT_EQ(cadiKey(25).getValue<unsigned int>(), 3u);
    ASSERT_EQ(page->findChild<QStackedWidget*>()->count(), 2);
    for (QCheckBox* box : page->findChildren<QCheckBox*>("m_slamModeSel"))
        EXPECT_TRUE(box->isHidden());
}

TEST_F(FamilyPage, CadiSaveWritesOnlyTheTickedNodesWithTheShownValue)
{
    build("cadi-2node");
    QStackedWidget* stack = page->findChild<QStackedWidget*>();
    QComboBox* shown = widget<QComboBox>("m_vsRampSlamTime", stack->widget(0));
    QComboBox* other = widget<QComboBox>("m_vsRampSlamTime", stack->widget(1));
    ASSERT_EQ(stack->currentIndex(), 0);
    // Node 0 is on display, so its 6 is the value to be saved, although only node 1 is ticked
    // below.
    shown->setCurrentIndex(6);
    other->setCurrentIndex(2); // unsaved, dropped by the refresh
    CPUTopology::CPUs node1 = cpusOf({1});
    page->onSave(node1);
    // Comparing the whole list also shows that node 0 was not written. The 6 goes into bits 4 to
    // 6, which turns 16h into 66h, and the low bits stay.
    EXPECT_EQ(writes(), (std::vector<NbWrite>{{1, 3, F3xD8, 0x03000066u}}));
    // Both editors are read again after the save: node 0 falls back to its unchanged register
    // value 1, and node 1 shows the 6 it was given instead of the 2 typed there.
    EXPECT_EQ(shown->currentIndex(), 1);
    EXPECT_EQ(other->currentIndex(), 6);
    EXPECT_EQ(cadiKey(25).getValue<unsigned int>(), 6u);

    platform->machine().clearTrace();
    // Selecting a CPU switches the stack to the editor of its node.
    page->onCPUSelected(cpusOf({1}).front());
    EXPECT_EQ(stack->currentIndex(), 1);
    CPUTopology::CPUs none;
    page->onSave(none);
    page->onCancel();
    EXPECT_TRUE(writes().empty());
}

TEST_F(FamilyPage, CadiLoadWritesEveryNodeAtOnce)
{
    build("cadi-2node");
    cadiKey(24).setValue<unsigned int>(2);
    // Outside the field: the load check refuses the whole file, before node 0 is written (node
    // 1 was skipped while node 0 took its value).
    cadiKey(25).setValue<unsigned int>(9);
    EXPECT_EQ(checkRefusal(*page), "The transition settings key VSRampSlamTime = 9 is wider than its register field, "
                                   "which holds 0 to 7 (3 bits).");
    // The check only looks at the keys and writes no register, even though the value for node 0
    // would fit.
    EXPECT_TRUE(writes().empty());
    cadiKey(25).setValue<unsigned int>(1);
    // An empty text means that the load is accepted.
    EXPECT_EQ(checkRefusal(*page), "");
    page->onConfigLoaded();
    // front() on an empty vector is undefined, so the test stops here if nothing was written.
    ASSERT_FALSE(writes().empty());
    // 2 in bits 4 to 6 makes 26h. Node 0 is written by the load itself, without a save or a ticked
    // CPU.
    EXPECT_EQ(writes().front(), (NbWrite{0, 3, F3xD8, 0x03000026u}));
    QStackedWidget* stack = page->findChild<QStackedWidget*>();
    EXPECT_EQ(widget<QComboBox>("m_vsRampSlamTime", stack->widget(0))->currentText(), "4.17 micro sec");
    EXPECT_EQ(cadiKey(25).getValue<unsigned int>(), 1u);
}

// A load whose read-modify-write cannot read fails (after node 1 took its value).
TEST_F(FamilyPage, CadiFailedReadWritesNothing)
{
    build("cadi-2node");
    // Added without Fault::Once, so it still stands when the save below tries again.
    platform->machine().addFault(sim::Fault::pci(0, 3, F3xD8, sim::Access::Read));
    cadiKey(24).setValue<unsigned int>(5);
    cadiKey(25).setValue<unsigned int>(5);
    EXPECT_THROW(page->onConfigLoaded(), std::runtime_error);
    // 5 in bits 4 to 6 makes 56h: the failure on node 0 does not keep node 1 from being written.
    EXPECT_EQ(reg(1, 3, F3xD8), 0x03000056u);
    CPUTopology::CPUs both = cpusOf({0, 1});
    // The save does not throw. Without a successful read the other bits of the register are
    // unknown, so node 0 is left alone; writes to node 1 are allowed.
    page->onSave(both);
    for (const NbWrite& write : writes())
        EXPECT_NE(write.node, 0);
}

// --- Sorn and Pirk --------------------------------------------------------------------------

class SornPirkPage : public FamilyPage, public ::testing::WithParamInterface<const char*>
{
protected:
    sim::Profile cStateProfile()
    {
        sim::Profile profile = sim::Profile::preset(GetParam());
        // The three C-state boxes map to bits 28 (PkgC6Dis), 29 (CoreC6Dis) and 30 (CstPminEn).
        // The leading 5 sets bits 28 and 30, so the boxes start as on, off, on.
        profile.setNodePciAll(4, F4x1AC, 0x50000A0Fu);
        return profile;
    }
};

TEST_P(SornPirkPage, SaveWritesTheRampTimeAndTheCStateBitsOfNodeZero)
{
    build(cStateProfile());
    EXPECT_TRUE(widget<QCheckBox>("chkPkgC6Dis")->isChecked());
    EXPECT_FALSE(widget<QCheckBox>("chkCoreC6Dis")->isChecked());
    EXPECT_TRUE(widget<QCheckBox>("chkCstPminEn")->isChecked());
    EXPECT_TRUE(key("PkgC6Dis").getValue<bool>());
    QSignalSpy changes(page.get(), SIGNAL(change()));
    widget<QCheckBox>("chkPkgC6Dis")->setChecked(false);
    widget<QCheckBox>("chkCoreC6Dis")->setChecked(true);
    // The C-state boxes do not emit change(), so toggling them is not announced.
    EXPECT_EQ(changes.count(), 0);
    widget<QComboBox>("m_vsRampSlamTime")->setCurrentIndex(4);
    EXPECT_EQ(widget<QComboBox>("m_vsRampSlamTime")->currentText(), QString::fromUtf8("2.50 µs"));

    CPUTopology::CPUs none;
    // Without a ticked CPU nothing is written and the key stays at 1, but the edits remain on the
    // page: the next save applies them without their being entered again.
    page->onSave(none);
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(key("vsRampSlamTime").getValue<int>(), 1);

    CPUTopology::CPUs cpus = cpusOf({0});
    page->onSave(cpus);
    EXPECT_EQ(reg(0, 3, F3xD8), 0x03000046u);
    // Clearing bit 28 and setting bit 29 turns the leading 5 into 6. Bit 30 and the low part stay
    // as they were.
    EXPECT_EQ(reg(0, 4, F4x1AC), 0x60000A0Fu);
    EXPECT_EQ(key("vsRampSlamTime").getValue<int>(), 4);
    EXPECT_TRUE(key("CoreC6Dis").getValue<bool>());

    platform->machine().clearTrace();
    widget<QComboBox>("m_vsRampSlamTime")->setCurrentIndex(0);
    page->onCancel();
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(widget<QComboBox>("m_vsRampSlamTime")->currentIndex(), 4);
}

TEST_P(SornPirkPage, LoadWritesTheRampTimeAndTheCStateBitsAtOnce)
{
    build(cStateProfile());
    // The four keys all differ from the registers, so a key that was not taken would show in the
    // values below.
    key("vsRampSlamTime").setValue<int>(7);
    key("PkgC6Dis").setValue<bool>(false);
    key("CoreC6Dis").setValue<bool>(true);
    key("CstPminEn").setValue<bool>(false);
    page->onConfigLoaded();
    // One write per register, the ramp time first. 7 in bits 4 to 6 gives 76h, and the three
    // C-state bits go together in one write that leaves only bit 29 set, hence the leading 2.
    EXPECT_EQ(writes(), (std::vector<NbWrite>{{0, 3, F3xD8, 0x03000076u}, {0, 4, F4x1AC, 0x20000A0Fu}}));
    EXPECT_EQ(widget<QComboBox>("m_vsRampSlamTime")->currentText(), QString::fromUtf8("1.00 µs"));
    EXPECT_EQ(key("vsRampSlamTime").getValue<int>(), 7);
    // The loaded value is in the register already, so cancel has nothing older to return to.
    page->onCancel();
    EXPECT_EQ(widget<QComboBox>("m_vsRampSlamTime")->currentText(), QString::fromUtf8("1.00 µs"));
}

TEST_P(SornPirkPage, SlamModeDisablesTheRampTimeAndStaysInvisible)
{
    sim::Profile profile = cStateProfile();
    // The usual F3xD8 value with bit 29 set as well, which is the slam mode here.
    profile.setNodePciAll(3, F3xD8, 0x23000016u);
    build(profile);
    // Needed for the visibility check: before the page is shown, isVisible() is false for the box
    // whatever the page does with it.
    page->show();
    EXPECT_FALSE(widget<QComboBox>("m_vsRampSlamTime")->isEnabled());
    EXPECT_FALSE(widget<QCheckBox>("m_slamModeSel")->isVisible());
    CPUTopology::CPUs cpus = cpusOf({0});
    page->onSave(cpus);
    // The save keeps bit 29 and the ramp time, although the box is hidden and the combo box
    // disabled.
    EXPECT_EQ(reg(0, 3, F3xD8), 0x23000016u);
}

TEST_P(SornPirkPage, AFailedCStateReadWritesNothing)
{
    sim::Profile profile = cStateProfile();
    // build() is not used because the fault has to stand between the making of the platform and
    // that of the page, so that the first read fails too.
    platform.reset(new SimulatedPlatform(profile));
    platform->machine().addFault(sim::Fault::pci(0, 4, F4x1AC, sim::Access::Read));
    page.reset(FamilyFactory<TransitionSettingsController, TransitionSettingsParams>::createForSystem(
        platform->accessor(), TransitionSettingsParams{&platform->accessor(), nullptr, nullptr}));
    platform->machine().clearTrace();
    // Here the load does not throw, unlike on the Cadi page after a failed read.
    page->onConfigLoaded();
    CPUTopology::CPUs cpus = cpusOf({0});
    page->onSave(cpus);
    // Only function 4 is excluded: F3xD8 can be read, so the ramp time may still be written.
    for (const NbWrite& write : writes())
        EXPECT_NE(write.function, 4);
    EXPECT_EQ(reg(0, 4, F4x1AC), 0x50000A0Fu);
}

// The SornPirkPage tests run once per preset, so an expected value in them has to hold for all
// three.
INSTANTIATE_TEST_SUITE_P(Families, SornPirkPage, ::testing::Values("sorn", "pirk", "pirk2"));

// --- Every family: a failed read, a failed write ---------------------------------------------

constexpr uint16_t F3xA0 = 0xA0;
// No fault is placed on this register. It is only watched by node0(), to show that a save does not
// touch it.
constexpr uint16_t F3xDC = 0xDC;

// One test case: the machine preset and the register of node 0 whose access fails.
struct RegisterFault
{
    const char* preset;
    int function;
    uint16_t offset;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RegisterFault. A failing case then reads like "vesk D18F3xA0" instead of a dump of bytes.
void PrintTo(const RegisterFault& c, std::ostream* os)
{
    *os << c.preset << " D18F" << c.function << "x" << std::hex << std::uppercase << c.offset;
}

class FaultedPage : public FamilyPage, public ::testing::WithParamInterface<RegisterFault>
{
protected:
    // The page made while the fault stands, as the dialog makes it at start-up. Every field of
    // node 0's registers differs from the value its key was made with (0, false), so that a
    // save writing such a value shows.
    void buildWith(const sim::Fault& fault)
    {
        sim::Profile profile = sim::Profile::preset(GetParam().preset);
        // Set before the platform is made, since the profile supplies the registers' starting
        // values. In F4x1AC the leading 7 turns on all three C-state bits, so writing back a
        // default of false would clear at least one.
        profile.setNodePciAll(3, F3xA0, 0x20001A80u);
        profile.setNodePciAll(4, F4x1AC, 0x70000A0Fu);
        platform.reset(new SimulatedPlatform(profile));
        platform->machine().addFault(fault);
        page.reset(FamilyFactory<TransitionSettingsController, TransitionSettingsParams>::createForSystem(
            platform->accessor(), TransitionSettingsParams{&platform->accessor(), nullptr, nullptr}));
        // From here on reads and writes succeed, so an unchanged register means that the page held
        // back and not that its write failed.
        platform->machine().clearFaults();
    }
    std::vector<uint32_t> node0()
    {
        // Read by peeking at the machine rather than through the accessor. The vector is a copy
        // and can be compared with a later one.
        return {reg(0, 3, F3xA0), reg(0, 3, F3xD8), reg(0, 3, F3xDC), reg(0, 4, F4x1AC)};
    }
};

// One read that fails while the page reads the registers: the field shows no value, and a
// save with nothing changed writes no value the user never chose.
TEST_P(FaultedPage, ASaveAfterAFailedReadChangesNoRegister)
{
    const RegisterFault& f = GetParam();
    // Once limits the fault to a single read, so the page misses the value just while it is being
    // made.
    buildWith(sim::Fault::pci(0, f.function, f.offset, sim::Access::Read, sim::Fault::Once));
    const std::vector<uint32_t> before = node0();
    CPUTopology::CPUs cpus = cpusOf({0});
    page->onSave(cpus);
    EXPECT_EQ(before, node0());
    // Cancel reads again, now without a fault. The second save then covers the page with its
    // values recovered.
    page->onCancel();
    page->onSave(cpus);
    EXPECT_EQ(before, node0());
}

// A write that fails is logged, and the keys keep what the registers hold.
TEST_P(FaultedPage, AFailedWriteIsLoggedAndNotStored)
{
    const RegisterFault& f = GetParam();
    // The same parameters serve both tests of this fixture. Cases for other registers return here
    // and count as passed.
    if (f.function != 3 || f.offset != F3xD8)
        return;
    build(f.preset);
    const uint32_t d8 = reg(0, 3, F3xD8);
    for (QComboBox* box : page->findChildren<QComboBox*>())
        if (box->count() > 0)
            box->setCurrentIndex((box->currentIndex() + 1) % box->count());
    platform->machine().addFault(sim::Fault::pci(0, 3, F3xD8, sim::Access::Write));
    // Made before the save, so that the message of the failed write is captured.
    CapturedDebugLog log;
    CPUTopology::CPUs cpus = cpusOf({0});
    page->onSave(cpus);
    EXPECT_EQ(d8, reg(0, 3, F3xD8));
    bool logged = false;
    for (const std::string& line : log.lines())
        logged = logged || line.find("Transition settings: writing") != std::string::npos;
    EXPECT_TRUE(logged);
    // As a std::string, == compares the characters. On the const char* it would compare addresses.
    const std::string preset = f.preset;
    if (preset == "taly") {
        // The expected keys are cut from the register value read before the save. Which bits, and
        // which key path, depend on the family: Taly has two fields, Cadi names the device, Vesk
        // uses the node index, and Sorn and Pirk share one key.
        EXPECT_EQ(int(d8 & 7u), key("vsSlamTime").getValue<int>());
        EXPECT_EQ(int((d8 >> 4) & 7u), key("altVIDSlamTime").getValue<int>());
    } else if (preset == "cadi") {
        EXPECT_EQ((d8 >> 4) & 7u, cadiKey(24).getValue<unsigned int>());
    } else if (preset == "vesk") {
        Configuration& vesk = Configuration::instance().child("cpuSettings").child("transitionSettings").index(0);
        EXPECT_EQ(int(d8 & 7u), vesk.child("vsSlamTime").getValue<int>());
    } else {
        EXPECT_EQ(int((d8 >> 4) & 7u), key("vsRampSlamTime").getValue<int>());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Families, FaultedPage,
    ::testing::Values(RegisterFault{"vesk", 3, 0xA0}, RegisterFault{"vesk", 3, 0xD8}, RegisterFault{"taly", 3, 0xD8},
                      RegisterFault{"cadi", 3, 0xD8}, RegisterFault{"sorn", 3, 0xD8}, RegisterFault{"sorn", 4, 0x1AC},
                      RegisterFault{"pirk", 3, 0xD8}, RegisterFault{"pirk", 4, 0x1AC}),
    [](const ::testing::TestParamInfo<RegisterFault>& info) {
        // Test names may hold only letters, digits and underscores, and must be unique. The offset
        // appears in decimal here, so F3xD8 on Taly becomes "taly_F3x216".
        return std::string(info.param.preset) + "_F" + std::to_string(info.param.function) + "x" +
               std::to_string(info.param.offset);
    });

// --- Registry -------------------------------------------------------------------------------

TEST_F(FamilyPage, EachFamilyGetsItsPage)
{
    // An empty objectName stands for a family that gets no page.
    struct Case { const char* preset; const char* objectName; };
    for (const Case& c : {Case{"vesk", "TransitionSettingsControllerVesk"},
                          Case{"taly", "TransitionSettingsViewTaly"}, Case{"sorn", "TransitionSettingsViewSorn"},
                          Case{"pirk", "TransitionSettingsViewPirk"}, Case{"pirk2", "TransitionSettingsViewPirk"},
                          Case{"cadi", "TransitionSettingsControllerCadi"}, Case{"mure", ""},
                          Case{"family6", ""}, Case{"brix", "TransitionSettingsControllerBrix"}}) {
        // The page goes before its platform, and the configuration is reset, so that no case sees
        // the keys of the one before.
        page.reset();
        platform.reset();
        Configuration::resetForTesting();
        build(c.preset);
        // A missing page gives an empty string, and a page without an object name is known by its
        // class name. The null check comes first because both other branches use the page. Brix
        // gets its page here even though build() passes no tables.
        std::string made = !page ? "" : page->objectName().isEmpty() ? page->metaObject()->className()
                                                                    : page->objectName().toStdString();
        EXPECT_EQ(made, c.objectName) << c.preset;
    }
}

} // namespace

// Run by hand under Xvfb with --gtest_also_run_disabled_tests to look at the pages; saves one
// PNG per machine into VANTREL_SCREENSHOT_DIR.
TEST_F(FamilyPage, DISABLED_SavesScreenshots)
{
    const QString dir = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR", QStringLiteral("."));
    for (const char* preset : {"vesk", "vesk-2node", "taly", "cadi-2node", "sorn", "pirk"}) {
        page.reset();
        platform.reset();
        Configuration::resetForTesting();
        build(preset);
        // Puts the second node on display, so the picture for this machine shows a node other than
        // the first.
        if (std::string(preset) == "vesk-2node")
            page->onCPUSelected(platform->topology().nodes().at(1)->cpus.front());
        // At least 420 by 120, larger where the page asks for it.
        page->resize(page->sizeHint().expandedTo(QSize(420, 120)));
        page->show();
        page->grab().save(dir + "/transition-" + QString::fromLatin1(preset) + ".png");
    }
}
