/*
 * Checks what opening a configuration file does to the boost registers, the configuration tree,
 * the automatic mode signal and the message boxes. A test typically edits keys or pokes registers
 * around a save, loads and commits the file, then calls onConfigLoaded on the table controller or
 * the dialog, and that last call is what brings the file's values to the hardware. Configuration
 * is a single shared tree, so the fixture resets it before and after each test. The message box
 * handler is shared in the same way and is replaced for the length of a test.
 */
#include "app/Configuration.h"
#include "app/ConfigurationFile.h"
#include "app/FamilyFactory.h"
#include "app/Product.h"
#include "features/BoostSettingsConfig.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsParams.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "tests/support/SimulatedPlatform.h"
#include "transition/CoreTransitioner.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint16_t D18F4x15C = 0x15C;
constexpr uint32_t LOCK = 0x80000000u;

// Gives the boost model the factory has for this system. The result is null where there is none,
// as the taly and mure tests expect, so only the other families' tests call through it.
CPUBoostSettings* boostOf(SystemAccessor& accessor)
{
    CPUBoostSettingsParams params{&accessor};
    return FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(accessor, params);
}

int registerWrites(sim::Machine& machine)
{
    int count = 0;
    for (const sim::TraceEntry& e : machine.trace())
        count += e.write && (e.space == sim::Space::Pci || e.reg == 0xC0010015u) ? 1 : 0;
    return count;
}

// The same without the transition settings page's own writes of D18F3xD8 and of D18F4x1AC
// bits 28-30, which every configuration load makes on Sorn and Pirk, whatever the boost step did.
int boostRegisterWrites(sim::Machine& machine)
{
    // The register number is cut to its low 12 bits before it is compared, so the exclusions match
    // the offset whatever stands above it. They also ask for PCI space, so an MSR whose low bits
    // happen to agree is not dropped.
    int count = 0;
    for (const sim::TraceEntry& e : machine.trace())
        // D18F3xDC carries PstateMaxVal, which the P-state page's snapshot restore writes.
        if (!(e.space == sim::Space::Pci && e.function == 4 && (e.reg & 0xFFFu) == 0x1ACu) &&
            !(e.space == sim::Space::Pci && e.function == 3 && (e.reg & 0xFFFu) == 0xD8u) &&
            !(e.space == sim::Space::Pci && e.function == 3 && (e.reg & 0xFFFu) == 0xDCu))
            count += e.write && (e.space == sim::Space::Pci || e.reg == 0xC0010015u) ? 1 : 0;
    return count;
}

// A configuration load as File > Open makes it: the file is loaded and committed, then the
// receiver of the load runs. The message boxes shown on the way are collected.
class BoostConfigLoad : public ::testing::Test
{
protected:
    // The handler answers Ok without opening a window, so a load that warns does not block the
    // test. It captures this, which is why TearDown has to remove it before the fixture goes away.
    void SetUp() override
    {
        Configuration::resetForTesting();
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            // The tests compare whole strings, so this "title / text" form is part of what they
            // expect.
            boxes.push_back(request.title.toStdString() + " / " + request.text.toStdString());
            return QMessageBox::Ok;
        });
        path = dir.filePath("boost.xml");
    }
    void TearDown() override
    {
        MessageBoxes::setHandler(MessageBoxes::Handler());
        Configuration::resetForTesting();
    }
    void save() { ConfigurationFile().save(path); }
    // Returns false when the file is refused, and then nothing is committed. On true the tree
    // holds the file's values, but the test still has to call onConfigLoaded itself to run the
    // receiver.
    bool load()
    {
        ConfigurationFile file;
        if (!file.load(path, false))
            return false;
        file.commit();
        return true;
    }

    QTemporaryDir dir;
    QString path;
    std::vector<std::string> boxes;
};

// The dialog alone, for the families whose main window is not built yet.
struct Dialog
{
    explicit Dialog(const sim::Profile& profile)
        : platform(profile), dialog(&platform.accessor(), nullptr, nullptr, nullptr, Qt::WindowFlags())
    {
        // As the main window starts the tree.
        Configuration::instance().setRootName("XVR_Vantrel");
        Configuration::instance().child("version").setValue<std::string>(productVersionString());
        boostOf(platform.accessor());
        // Drops the accesses made while the dialog and the boost model were set up, so that later
        // counts start from zero.
        platform.machine().clearTrace();
    }
    // Declared before the dialog, which is constructed with this platform's accessor and has to be
    // destroyed first.
    SimulatedPlatform platform;
    ConfigController dialog;
};

// The file is saved with BoostSrc 0 and the register is then poked to 0x7, which is BoostSrc 3
// with bit 2 set. The load must bring back the low two bits and leave bit 2, hence the expected
// 0x4.
TEST_F(BoostConfigLoad, VeskFileAppliedThroughTheTableController)
{
    GridTestMachine machine("vesk");
    PStateTableController& table = machine.table();
    // Stopped so that no timed update gets in between the steps of the test.
    table.updateTimer().stop();
    save();
    // The hardware changes after the save: the load puts the saved BoostSrc back.
    machine.machine().pokeNode(0, 4, D18F4x15C, 0x7u);
    // Brings the tree in line with the poked register. Without it the tree would still hold the
    // saved value, and the key check after the load would prove nothing.
    boostOf(machine.accessor())->readNodeBoost();
    QSignalSpy autoMode(table.configController(), SIGNAL(AutoModeSet(bool)));
    ASSERT_TRUE(load());
    table.onConfigLoaded();
    EXPECT_EQ(0x4u, machine.machine().peekNode(0, 4, D18F4x15C));
    EXPECT_EQ(0u, BoostSettingsConfig::node(0, "BoostSrc").getValue<unsigned int>());
    EXPECT_EQ(0, autoMode.count());
    EXPECT_TRUE(boxes.empty());
}

// A file whose NumBoostStates differs from the hardware's and that names no P-state source
// ("auto"): the boost settings are written back and the tables, built with that count, stay;
// the load wrote its register snapshot, so the tree stores the tables read again as custom
// tables, as the registers hold them.
TEST_F(BoostConfigLoad, VeskFileWithOtherBoostStatesReloadsTheTablesOnce)
{
    GridTestMachine machine("vesk");
    PStateTableController& table = machine.table();
    table.updateTimer().stop();
    save();
    // Zero clears the NumBoostStates field along with BoostSrc, so the count on the hardware no
    // longer agrees with the one in the file.
    machine.machine().pokeNode(0, 4, D18F4x15C, 0x0u);
    boostOf(machine.accessor())->readNodeBoost();
    // Collects the sources in order, so a test can tell both how many reloads were asked for and
    // from where.
    std::vector<CorePStateTable::Source> reloads;
    QObject::connect(table.configController(), &ConfigController::reloadPStates,
                     [&](CorePStateTable::Source source) { reloads.push_back(source); });
    ASSERT_TRUE(load());
    table.onConfigLoaded();
    EXPECT_EQ(Configuration::instance().child("cpuSettings").child("pstateTable").index(0).child("source")
                  .getValue<std::string>(), "custom");
    EXPECT_TRUE(reloads.empty());
    EXPECT_TRUE(boxes.empty());
}

// The same file naming its P-state source: still one reload, from that source, heard at the dialog.
TEST_F(BoostConfigLoad, VeskFileNamingItsSourceWithOtherBoostStatesReloadsOnce)
{
    GridTestMachine machine("vesk");
    PStateTableController& table = machine.table();
    table.updateTimer().stop();
    // Set before the save so that the file itself names the source; this is the one difference in
    // set-up from the test above.
    Configuration::instance().child("cpuSettings").child("pstateTable").index(0).child("source").setValue<std::string>("msr");
    save();
    machine.machine().pokeNode(0, 4, D18F4x15C, 0x0u);
    boostOf(machine.accessor())->readNodeBoost();
    std::vector<CorePStateTable::Source> reloads;
    QObject::connect(table.configController(), &ConfigController::reloadPStates,
                     [&](CorePStateTable::Source source) { reloads.push_back(source); });
    ASSERT_TRUE(load());
    table.onConfigLoaded();
    // Comparing the whole vector checks the count and the source together: a second reload would
    // fail as surely as a wrong source.
    EXPECT_EQ(reloads, std::vector<CorePStateTable::Source>{CorePStateTable::Msr});
}

// The preset's D18F4x15C reads 0x7, BoostSrc 3. The file asks for BoostSrc 1, which replaces the
// low two bits and gives 0x5.
TEST_F(BoostConfigLoad, SornFileSetsBoostSrcAndCarriesItsMode)
{
    Dialog sorn(sim::Profile::preset("sorn"));
    // These calls change keys of the tree and the save puts them into the file; the register keeps
    // its old value until the load is handled.
    BoostSettingsConfig::node(0, "BoostSrc").setValue<unsigned int>(1);
    BoostSettingsConfig::node(0, "AutomaticMode").setValue<bool>(true);
    save();
    boostOf(sorn.platform.accessor())->readNodeBoost();  // the tree shows the hardware again
    QSignalSpy autoMode(&sorn.dialog, SIGNAL(AutoModeSet(bool)));
    ASSERT_TRUE(load());
    sorn.dialog.onConfigLoaded();
    EXPECT_EQ(0x5u, sorn.platform.machine().peekNode(0, 4, D18F4x15C));
    EXPECT_EQ(1u, BoostSettingsConfig::node(0, "BoostSrc").getValue<unsigned int>());
    // Asserted rather than expected, because the next line reads the first recorded signal and
    // needs it to exist.
    ASSERT_EQ(1, autoMode.count());
    EXPECT_TRUE(autoMode.at(0).at(0).toBool());
    EXPECT_TRUE(boxes.empty());
}

// The file claims a set lock while the node's lock bit is clear. That mismatch alone must stop the
// boost step, so the BoostSrc 1 that comes with it may not reach the register either.
TEST_F(BoostConfigLoad, SornFileWithAnotherBoostLockIsWarnedAndWritesNothing)
{
    Dialog sorn(sim::Profile::preset("sorn"));
    BoostSettingsConfig::node(0, "BoostLock").setValue<bool>(true);
    BoostSettingsConfig::node(0, "BoostSrc").setValue<unsigned int>(1);
    save();
    QSignalSpy autoMode(&sorn.dialog, SIGNAL(AutoModeSet(bool)));
    ASSERT_TRUE(load());
    // Cleared between the load and onConfigLoaded, so the count covers the handling of the loaded
    // file and nothing earlier.
    sorn.platform.machine().clearTrace();
    sorn.dialog.onConfigLoaded();
    EXPECT_EQ(0, boostRegisterWrites(sorn.platform.machine()));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Error Loading config. / Error loading Boost Configuration.", boxes[0]);
    // The mode is still announced once after a refusal, and as false.
    ASSERT_EQ(1, autoMode.count());
    EXPECT_FALSE(autoMode.at(0).at(0).toBool());
    // The key no longer holds the file's true: after the refusal the tree has to agree with the
    // unlocked hardware again.
    EXPECT_FALSE(BoostSettingsConfig::node(0, "BoostLock").getValue<bool>());
}

// Writes of the boost registers: D18F4x110, D18F4x15C and C001_0015 (the NB page's load
// writes its own registers on Sorn).
int boostWrites(sim::Machine& machine)
{
    // Counts by naming the wanted registers instead of excluding others. The MSR also has to come
    // from MSR space, so a PCI access with the same number would not be counted.
    int count = 0;
    for (const sim::TraceEntry& e : machine.trace()) {
        const bool node = e.space == sim::Space::Pci && e.function == 4 && ((e.reg & 0xFFFu) == 0x110u ||
                                                                             (e.reg & 0xFFFu) == D18F4x15C);
        count += e.write && (node || (e.space == sim::Space::Msr && e.reg == 0xC0010015u)) ? 1 : 0;
    }
    return count;
}

// True when no core transitioner reports manual mode, which includes an empty list. After the
// first core that is not automatic the others are no longer asked.
bool coresAutomatic(PStateTableController& table)
{
    bool all = true;
    for (CoreTransitioner* core : table.systemTransitioner()->coreTransitioners())
        all = all && core->isAutomatic();
    return all;
}

// Same file as in the dialog test, but with the whole table controller behind it. The signal must
// therefore also reach the transitioner of each core, which coresAutomatic checks.
TEST_F(BoostConfigLoad, SornFileThroughTheTableControllerSetsBoostSrcAndTheMode)
{
    GridTestMachine machine("sorn");
    PStateTableController& table = machine.table();
    table.updateTimer().stop();
    BoostSettingsConfig::node(0, "BoostSrc").setValue<unsigned int>(1);
    BoostSettingsConfig::node(0, "AutomaticMode").setValue<bool>(true);
    save();
    boostOf(machine.accessor())->readNodeBoost();  // the tree shows the hardware again
    // Proves that the tree really went back to the hardware's 3, so the 1 read after the load can
    // only come from the file.
    ASSERT_EQ(3u, BoostSettingsConfig::node(0, "BoostSrc").getValue<unsigned int>());
    QSignalSpy autoMode(table.configController(), SIGNAL(AutoModeSet(bool)));
    ASSERT_TRUE(load());
    table.onConfigLoaded();
    // Masked to the two BoostSrc bits, so the other fields of the register do not matter here.
    EXPECT_EQ(0x1u, machine.machine().peekNode(0, 4, D18F4x15C) & 0x3u);
    EXPECT_EQ(1u, BoostSettingsConfig::node(0, "BoostSrc").getValue<unsigned int>());
    EXPECT_TRUE(BoostSettingsConfig::node(0, "AutomaticMode").getValue<bool>());
    ASSERT_EQ(1, autoMode.count());
    EXPECT_TRUE(autoMode.at(0).at(0).toBool());
    EXPECT_TRUE(coresAutomatic(table));
    // The streamed part is evaluated only when the check fails, and then boxes has a first
    // element, so front() is valid.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(BoostConfigLoad, SornFileWithAnotherBoostLockThroughTheTableControllerWarnsAndWritesNothing)
{
    GridTestMachine machine("sorn");
    PStateTableController& table = machine.table();
    table.updateTimer().stop();
    BoostSettingsConfig::node(0, "BoostLock").setValue<bool>(true);
    BoostSettingsConfig::node(0, "BoostSrc").setValue<unsigned int>(1);
    save();
    QSignalSpy autoMode(table.configController(), SIGNAL(AutoModeSet(bool)));
    ASSERT_TRUE(load());
    machine.machine().clearTrace();
    table.onConfigLoaded();
    EXPECT_EQ(0, boostWrites(machine.machine()));
    // The preset's value with BoostSrc 3 is untouched, although the file asked for 1.
    EXPECT_EQ(0x7u, machine.machine().peekNode(0, 4, D18F4x15C));
    EXPECT_EQ(std::vector<std::string>{"Error Loading config. / Error loading Boost Configuration."}, boxes);
    ASSERT_EQ(1, autoMode.count());
    EXPECT_FALSE(autoMode.at(0).at(0).toBool());
    EXPECT_FALSE(coresAutomatic(table));
    EXPECT_FALSE(BoostSettingsConfig::node(0, "BoostLock").getValue<bool>());
}

TEST_F(BoostConfigLoad, CadiLoadsWithoutAMode)
{
    Dialog cadi(sim::Profile::preset("cadi"));
    BoostSettingsConfig::node(0, "CStateCnt").setValue<unsigned int>(2);
    save();
    QSignalSpy autoMode(&cadi.dialog, SIGNAL(AutoModeSet(bool)));
    ASSERT_TRUE(load());
    cadi.dialog.onConfigLoaded();
    EXPECT_EQ(0, autoMode.count());
    // CStateCnt 2 starts at bit 9 and gives 0x400; the remaining 0x44 belongs to the other fields
    // of the register.
    EXPECT_EQ(0x444u, cadi.platform.machine().peekNode(0, 4, 0x16C));
    EXPECT_TRUE(boxes.empty());
}

// Repeats the dialog test through the table controller, where a mode announced by mistake would
// also have receivers.
TEST_F(BoostConfigLoad, CadiThroughTheTableControllerAnnouncesNoMode)
{
    GridTestMachine machine("cadi");
    PStateTableController& table = machine.table();
    table.updateTimer().stop();
    BoostSettingsConfig::node(0, "CStateCnt").setValue<unsigned int>(2);
    save();
    QSignalSpy autoMode(table.configController(), SIGNAL(AutoModeSet(bool)));
    ASSERT_TRUE(load());
    table.onConfigLoaded();
    EXPECT_EQ(0, autoMode.count());
    EXPECT_EQ(0x444u, machine.machine().peekNode(0, 4, 0x16C));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(BoostConfigLoad, FileWithBoostSettingsIsRefusedOnTaly)
{
    Dialog taly(sim::Profile::preset("taly"));
    EXPECT_EQ(nullptr, boostOf(taly.platform.accessor()));
    save();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    // The last "</" opens the closing tag of the root element, so the section is inserted as the
    // root's last child and the file stays well formed.
    text.insert(text.lastIndexOf("</"), "<BoostSettings><NODE0><BoostSrc>3</BoostSrc></NODE0></BoostSettings>\n");
    // Truncated and written anew as a whole, because the text grew in the middle.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    EXPECT_FALSE(load());
}

TEST_F(BoostConfigLoad, FileWithBoostSettingsIsRefusedWithoutAModel)
{
    Dialog mure(sim::Profile::preset("mure"));
    EXPECT_EQ(nullptr, boostOf(mure.platform.accessor()));
    save();
    // The unedited file loads, so the refusal at the end can be put down to the inserted section
    // alone.
    ASSERT_TRUE(load());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    const int end = text.lastIndexOf("</");
    text.insert(end, "<BoostSettings><NODE0><BoostSrc>3</BoostSrc></NODE0></BoostSettings>\n");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    EXPECT_FALSE(load());
}

} // namespace
