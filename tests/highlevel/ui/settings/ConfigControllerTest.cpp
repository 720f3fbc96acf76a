/*
 * Builds ConfigController over a test machine picked by preset name and checks what it leaves
 * behind: the defaults in the configuration, the tabs and visibility of its window, and the
 * signals it sends. The configuration is a single object shared by the whole process, so the
 * fixture resets it around each test. A fixture test normally calls build() first; one stores
 * values before that, to see the constructor overwrite them. The parser for custom orders is
 * static and is tested without machine or dialog.
 */
#include "highlevel/ui/settings/ConfigController.h"

#include "app/Configuration.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "tests/highlevel/ui/sysinfo/UiTestMachine.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

Configuration& config()
{
    return Configuration::instance();
}

// Owns the machine and the dialog built on it. The dialog is handed a pointer to the machine's
// accessor, so the machine has to outlive it; both teardown and rebuild keep that order.
class ConfigControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { Configuration::resetForTesting(); }
    void TearDown() override
    {
        dialog.reset();
        machine.reset();
        Configuration::resetForTesting();
    }

    void build(const QString& preset)
    {
        // reset(new X) builds the new object before it deletes the old one. Clearing both first
        // keeps a second build() from having two machines alive at once, or an old dialog over a
        // deleted machine.
        dialog.reset();
        machine.reset();
        machine.reset(new UiTestMachine(preset));
        dialog.reset(new ConfigController(&machine->accessor(), nullptr, nullptr, nullptr));
    }

    QTabWidget* tabs() { return dialog->findChild<QTabWidget*>("m_tabs"); }

    std::unique_ptr<UiTestMachine> machine;
    std::unique_ptr<ConfigController> dialog;
};

// Reads that succeed only for the exact type written: boost::any_cast tells int and
// unsigned apart.
TEST_F(ConfigControllerTest, GeneralAndSynchronisationKeysWithTheirTypes)
{
    build("vesk");

    EXPECT_EQ(config().child("general").child("loggingEnabled").getValue<bool>(), true);
    EXPECT_EQ(config().child("general").child("logfile").getValue<std::string>(),
              QFileInfo(QDir::current(), "VantrelLog.csv").absoluteFilePath().toStdString());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(
                              config().child("general").child("logfile").getValue<std::string>()))
                    .isAbsolute());
    EXPECT_EQ(config().child("general").child("sorting").getValue<std::string>(),
              "Highest-to-lowest Frequency");
    EXPECT_EQ(config().child("syncmode").getValue<std::string>(), "Simultaneous");
    EXPECT_EQ(config().child("syncdelay").getValue<int>(), 500);
    EXPECT_EQ(config().child("syncRandom").getValue<bool>(), false);
}

TEST_F(ConfigControllerTest, PerCPUAndPerNodeKeysOfEveryPreset)
{
    struct Case
    {
        const char* preset;
        std::vector<int> apicIds;
        int nodes;
    };
    // The second preset skips from 11 to 16. Keys named after a CPU's position, 0 to 23, would add
    // CPU12 to CPU15 and lack CPU24 to CPU27, so this case shows that the names come from the APIC
    // ids.
    const Case cases[] = {
        {"vesk", {0, 1, 2, 3}, 1},
        {"vesk-2node", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                        16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        // Both presets have CPU0 to CPU3; without a reset, the keys written in the first pass
        // could satisfy the second.
        Configuration::resetForTesting();
        build(c.preset);

        std::vector<int> apicIds;
        for (const CPU* cpu : machine->topology().cpus())
            apicIds.push_back(cpu->apicId);
        ASSERT_EQ(apicIds, c.apicIds);

        for (int apicId : c.apicIds) {
            const std::string child = "CPU" + std::to_string(apicId);
            SCOPED_TRACE(child);
            auto color = [&](const char* name) {
                return config().child("cpuSettings").child("colors").child(child).child(name)
                    .getValue<QColor>();
            };
            EXPECT_EQ(color("activeColor"), QColor(0, 255, 0));
            EXPECT_EQ(color("inactiveColor"), QColor(255, 255, 255));
            EXPECT_EQ(color("disabledColor"), QColor(160, 160, 164));
            EXPECT_EQ(color("errorColor"), QColor(255, 0, 0));

            // The return type is spelled out because a deduced one would drop the reference and
            // copy the node. The caller picks the type to read: int for the delay, std::string for
            // the two orders.
            auto transition = [&](const char* name) -> Configuration& {
                return config().child("cpuSettings").child("genericTransitionSettings")
                    .child(child).child(name);
            };
            EXPECT_EQ(transition("transitionOrder").getValue<std::string>(), "Down");
            EXPECT_EQ(transition("delay").getValue<int>(), 500);
            EXPECT_EQ(transition("customOrder").getValue<std::string>(), "");
        }
        // Exactly one colour entry per CPU: configuration files are checked against it.
        EXPECT_EQ(config().child("cpuSettings").child("colors").size(), 1u);

        ASSERT_EQ(int(config().child("cpuSettings").child("gfxNbPstateDis").size()), c.nodes);
        for (int node = 0; node < c.nodes; ++node) {
            SCOPED_TRACE(node);
            auto gfx = [&](const char* name) -> Configuration& {
                return config().child("cpuSettings").child("gfxNbPstateDis").index(node)
                    .child(name);
            };
            EXPECT_EQ(gfx("setFor").getValue<int>(), 500);
            EXPECT_EQ(gfx("clearFor").getValue<int>(), 500);
            EXPECT_EQ(gfx("cycleDuringExecAll").getValue<bool>(), false);
        }
        dialog.reset();
    }
}

// The defaults replace whatever a key held before the dialog was built.
TEST_F(ConfigControllerTest, ConstructionReplacesEarlierValues)
{
    // The three values differ from the defaults, so a constructor that filled only missing keys
    // would fail. Each is stored with the type that the key is read with.
    config().child("cpuSettings").child("colors").child("CPU2").child("activeColor")
        .setValue<QColor>(QColor(1, 2, 3));
    config().child("cpuSettings").child("genericTransitionSettings").child("CPU2")
        .child("delay").setValue<int>(7);
    config().child("syncdelay").setValue<int>(9);

    build("vesk");

    EXPECT_EQ(config().child("cpuSettings").child("colors").child("CPU2").child("activeColor")
                  .getValue<QColor>(),
              QColor(Qt::green));
    EXPECT_EQ(config().child("cpuSettings").child("genericTransitionSettings").child("CPU2")
                  .child("delay").getValue<int>(),
              500);
    EXPECT_EQ(config().child("syncdelay").getValue<int>(), 500);
}

TEST_F(ConfigControllerTest, FormTitleAndTabs)
{
    build("vesk");

    EXPECT_EQ(dialog->objectName(), "ConfigView");
    EXPECT_EQ(dialog->windowTitle(), "Vantrel - Settings");
    EXPECT_FALSE(dialog->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_FALSE(dialog->isModal());
    ASSERT_EQ(tabs()->count(), 2);
    EXPECT_EQ(tabs()->tabText(0), "General");
    EXPECT_EQ(tabs()->tabText(1), "CPU Settings");
    EXPECT_EQ(tabs()->widget(0)->objectName(), "general");
    EXPECT_EQ(tabs()->widget(1)->objectName(), "cpu");
    EXPECT_EQ(tabs()->currentIndex(), 0);
}

TEST(ConfigControllerParse, CustomOrders)
{
    // whole is the expected return value, true when the entire text was read; values holds the
    // numbers read up to the end or to the first bad spot.
    struct Case
    {
        const char* text;
        bool whole;
        std::list<int> values;
    };
    // Commas and white space both separate, and repeated separators count as one, so text of
    // separators alone is read whole and gives nothing. Reading is decimal: "0x10" gives 0 and
    // stops at the x. 2147483648 is one above the largest int, so "1,2147483648" keeps the 1 and
    // fails.
    const Case cases[] = {
        {"1,2,3", true, {1, 2, 3}},
        {"4 5", true, {4, 5}},
        {"2, 0,1", true, {2, 0, 1}},
        {"", true, {}},
        {" , ,, ", true, {}},
        {"\t3\n-1 +2", true, {3, -1, 2}},
        {"7,x", false, {7}},
        {"1,a", false, {1}},
        {"3x", false, {3}},
        {"0x10", false, {0}},
        {"2147483647,-2147483648", true, {2147483647, -2147483648}},
        {"1,2147483648", false, {1}},
        {"-", false, {}},
        {"1.5", false, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting with an entry shows that results go behind what the list already held: "1,a"
        // returns false and leaves 9, 1.
        std::list<int> order = {9};
        EXPECT_EQ(ConfigController::parseCustomOrder(c.text, order), c.whole);
        std::list<int> expected = c.values;
        expected.push_front(9); // appended, never cleared
        EXPECT_EQ(order, expected);
    }
}

// Steps that reach the table controller: the pages read the configuration, then the owner is
// told of modified P-states (once) and of the changed configuration.
TEST_F(ConfigControllerTest, ConfigLoadedTellsPagesThenOwner)
{
    build("vesk");
    std::vector<std::string> emitted;
    QObject::connect(dialog.get(), &ConfigController::configLoaded,
                     [&] { emitted.push_back("configLoaded"); });
    QObject::connect(dialog.get(), &ConfigController::pstatesModified,
                     [&] { emitted.push_back("pstatesModified"); });
    QObject::connect(dialog.get(), &ConfigController::configChanged,
                     [&] { emitted.push_back("configChanged"); });
    QSignalSpy autoMode(dialog.get(), SIGNAL(AutoModeSet(bool)));

    dialog->onConfigLoaded();
    EXPECT_EQ(emitted, std::vector<std::string>({"configLoaded", "configChanged"}));

    // The P-state page reports modified P-states when it takes over a loaded table.
    emitted.clear();
    bool pageModifies = true;
    // Plays the part of a page: it reports a change while configLoaded is being delivered, in the
    // first load only. Slots run in the order of connection, so the recording lambda above has
    // noted configLoaded by then.
    QObject::connect(dialog.get(), &ConfigController::configLoaded, [&] {
        if (pageModifies)
            QMetaObject::invokeMethod(dialog.get(), "onPStatesModified");
        pageModifies = false;
    });
    dialog->onConfigLoaded();
    // The second load finds no new report and sends no pstatesModified, so the first one must have
    // cleared the mark it left.
    dialog->onConfigLoaded();
    EXPECT_EQ(emitted, std::vector<std::string>({"configLoaded", "pstatesModified",
                                                 "configChanged", "configLoaded",
                                                 "configChanged"}));
    EXPECT_EQ(autoMode.count(), 0); // Vesk has no automatic boost mode
    EXPECT_FALSE(dialog->isVisible());
}

// The table controller connects by signature: these must stay exactly as they are.
TEST_F(ConfigControllerTest, SignalAndSlotSignatures)
{
    build("vesk");
    const QMetaObject* meta = dialog->metaObject();
    const char* const signatures[] = {
        "AutoModeSet(bool)", "saveCPUs(CPUTopology::CPUs&)", "cancel()", "pstatesModified()",
        "pstatesLoaded(CorePStateTable::CorePStateTableList*)", "configChanged()",
        "configLoaded()", "reloadPStates(CorePStateTable::Source)",
        "pstatesAllowUnfusedToggled(bool)", "reloadNBPStates()",
        "nbpstatesLoaded(NBPStateTable::NBPStateTableList*)", "configMadeVisible()",
        "onAutoModeSet(bool)", "onConfigLoaded()", "showGeneral()", "showCPU(CPU)",
        "showConfigNode(Node)", "onreloadNBPStates()", "showEvent(QShowEvent*)",
        "onCoresStarted(int)", "onCoresStopped(int)", "onSoloNBStarted()",
        "onSoloNBStopped()"};
    for (const char* signature : signatures) {
        SCOPED_TRACE(signature);
        // indexOfMethod() covers signals and slots and gives -1 for an unknown one.
        // normalizedSignature() turns a const reference into a plain value type, so an entry such
        // as showCPU(CPU) also fits a const CPU& parameter.
        EXPECT_GE(meta->indexOfMethod(QMetaObject::normalizedSignature(signature)), 0);
    }
}

TEST_F(ConfigControllerTest, RelaysAndTableListSignals)
{
    build("vesk");
    QSignalSpy autoMode(dialog.get(), SIGNAL(AutoModeSet(bool)));
    QSignalSpy nbReload(dialog.get(), SIGNAL(reloadNBPStates()));
    QSignalSpy pstatesLoaded(dialog.get(),
                             SIGNAL(pstatesLoaded(CorePStateTable::CorePStateTableList*)));
    QSignalSpy nbLoaded(dialog.get(), SIGNAL(nbpstatesLoaded(NBPStateTable::NBPStateTableList*)));
    CorePStateTable::CorePStateTableList tables;
    NBPStateTable::NBPStateTableList nbTables;
    // Pointers to two unrelated list types go into one vector as void*, so both the order and the
    // identity of the lists are checked: the dialog has to pass on the caller's list, not a copy.
    std::vector<void*> received;
    QObject::connect(dialog.get(), &ConfigController::pstatesLoaded,
                     [&](CorePStateTable::CorePStateTableList* list) { received.push_back(list); });
    QObject::connect(dialog.get(), &ConfigController::nbpstatesLoaded,
                     [&](NBPStateTable::NBPStateTableList* list) { received.push_back(list); });

    dialog->onAutoModeSet(true);
    dialog->onreloadNBPStates();
    dialog->emitPStatesLoaded(&tables);
    dialog->emitNBPStatesLoaded(&nbTables);

    ASSERT_EQ(autoMode.count(), 1);
    EXPECT_TRUE(autoMode.at(0).at(0).toBool());
    EXPECT_EQ(nbReload.count(), 1);
    EXPECT_EQ(pstatesLoaded.count(), 1);
    EXPECT_EQ(nbLoaded.count(), 1);
    EXPECT_EQ(received, std::vector<void*>({&tables, &nbTables}));
}

TEST_F(ConfigControllerTest, OpeningChoosesTheTabAndEveryShowIsReported)
{
    build("vesk");
    QSignalSpy visible(dialog.get(), SIGNAL(configMadeVisible()));
    const CPU& cpu = *machine->topology().cpus().at(2);
    const Node& node = *machine->topology().nodes().at(0);

    dialog->showCPU(cpu);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(tabs()->currentWidget()->objectName(), "cpu");
    // Showing a window that is already visible sends no show event, so it is hidden between the
    // openings to get three reports.
    dialog->hide();

    dialog->showGeneral();
    EXPECT_EQ(tabs()->currentWidget()->objectName(), "general");
    dialog->hide();

    dialog->showConfigNode(node);
    EXPECT_EQ(tabs()->currentWidget()->objectName(), "cpu");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(visible.count(), 3);
}

// While core or solo NB runs go the dialog refuses to close; the lock lifts when both
// counts are back at zero.
TEST_F(ConfigControllerTest, ClosingRefusedWhileTestsRun)
{
    build("vesk");
    dialog->show();

    // The core count goes 4, 2, 0 in this test, and the solo NB run starts before the last cores
    // stop, so at no point between are both counts zero.
    dialog->onCoresStarted(4);
    EXPECT_FALSE(dialog->close());
    dialog->onCoresStopped(2);
    EXPECT_FALSE(dialog->close());
    // Escape reaches a dialog through reject() instead of close(), so the refusal has to hold on
    // both ways out.
    dialog->reject(); // Esc
    EXPECT_TRUE(dialog->isVisible());

    dialog->onSoloNBStarted();
    dialog->onCoresStopped(2);
    EXPECT_FALSE(dialog->close());
    EXPECT_TRUE(dialog->isVisible());

    dialog->onSoloNBStopped();
    EXPECT_TRUE(dialog->close());
    EXPECT_FALSE(dialog->isVisible());
}

// Closing is a cancel: the pages are told and a synchronisation mode that was only chosen,
// never saved, is dropped.
TEST_F(ConfigControllerTest, CloseCancelsPendingChoices)
{
    build("vesk");
    QSignalSpy cancelled(dialog.get(), SIGNAL(cancel()));
    dialog->show();
    config().child("syncmode").setTempValue<std::string>("Sequential");

    EXPECT_TRUE(dialog->close());

    EXPECT_EQ(cancelled.count(), 1);
    // getValue() gives the stored value even while another is pending, so only a commit shows that
    // the pending one is gone: had it survived the close, it would be stored now.
    config().commit();
    EXPECT_EQ(config().child("syncmode").getValue<std::string>(), "Simultaneous");
}

} // namespace
