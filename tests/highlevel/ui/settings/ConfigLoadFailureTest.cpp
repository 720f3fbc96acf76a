// Configuration loads that fail in part: a boost part the hardware refuses or whose model
// throws, a page that throws at File > Open and at -load, and the P-state reload a loaded
// NumBoostStates calls for.

#include "highlevel/ui/settings/ConfigController.h"

#include "app/CommandlineError.h"
#include "app/Configuration.h"
#include "app/ConfigurationFile.h"
#include "app/FamilyFactory.h"
#include "features/BoostSettingsConfig.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsParams.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/AppControllerVesk.h"
#include "highlevel/ui/mainwindow/CoreController.h"
#include "highlevel/ui/mainwindow/PStateButton.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ColorSwatch.h"
#include "highlevel/ui/settings/PerCPUTransitionController.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "tests/highlevel/ui/settings/FakeSettingsPages.h"
#include "tests/highlevel/ui/sysinfo/UiTestMachine.h"
#include "tests/support/ConnectWarningFilter.h"
#include "transition/CommandlineController.h"
#include "transition/CoreTransitioner.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr uint16_t D18F4x15C = 0x15C;
constexpr uint32_t BOOST_LOCK = 0x80000000u;
const char* const BOOST_WARNING = "box Error Loading config.: Error loading Boost Configuration.";

Configuration& config()
{
    return Configuration::instance();
}

std::vector<std::string>& events()
{
    return FakePageScript::current().log;
}

// A boost model whose load throws; every other operation does nothing.
class ThrowingBoostModel : public CPUBoostSettings
{
public:
    bool readCoreBoost() override { return true; }
    bool readNodeBoost() override { return true; }
    bool writeCoreBoost() override { return true; }
    bool writeNodeBoost() override { return true; }
    void clearChanged() override {}
    bool isChanged() override { return false; }
    unsigned int numBoostStates(int) override { return 1; }
    bool loadFromConfig() override { throw std::runtime_error("model failed"); }
    bool isAutomaticMode() override { return false; }
    bool hasAutomaticMode() override { return false; }
    bool isNumBoostStatesUnchanged() override { return true; }
    void snapshotNumBoostStates() override {}
    bool numBoostStatesChangedSinceSnapshot() override { return false; }
};

// Serves one model for the whole test program, as the family factories do.
class ThrowingBoostFactory : public FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>
{
public:
    CPUBoostSettings* create(const CPUBoostSettingsParams&) override
    {
        static ThrowingBoostModel model;
        return &model;
    }
    static ThrowingBoostFactory* instance()
    {
        static ThrowingBoostFactory* factory = new ThrowingBoostFactory;
        return factory;
    }
};

typedef Factory<CPUFeatures::Family, CPUBoostSettings, CPUBoostSettingsParams>::ScopedTestEntry BoostEntry;

void recordBoxes()
{
    MessageBoxes::setHandler([](const MessageBoxes::Request& request) {
        events().push_back("box " + request.title.toStdString() + ": " + request.text.toStdString());
        return MessageBoxes::defaultAnswer(request);
    });
}

std::vector<std::string> boxesOf(const std::vector<std::string>& log)
{
    std::vector<std::string> boxes;
    for (const std::string& line : log) {
        if (line.rfind("box ", 0) == 0)
            boxes.push_back(line);
    }
    return boxes;
}

// ---------------------------------------------------------------------------------------
// The boost part of a load fails

struct BoostFailure
{
    const char* name;
    bool lockRefused;  // a lock-refusing machine; otherwise a model that throws
};

void PrintTo(const BoostFailure& c, std::ostream* os)
{
    *os << c.name;
}

class BoostPartFails : public ::testing::TestWithParam<BoostFailure>
{
protected:
    void TearDown() override
    {
        MessageBoxes::setHandler(MessageBoxes::Handler());
        Configuration::resetForTesting();
    }
};

// The loaded file still reaches every widget and page, the owner hears of it, and only then
// the warning comes.
TEST_P(BoostPartFails, EverythingElseIsRefreshedAndAnnouncedBeforeTheWarning)
{
    const BoostFailure& c = GetParam();
    Configuration::resetForTesting();
    FakePages pages(CPUFeatures::Vesk, FakePages::NB | FakePages::Transition | FakePages::PState);
    std::unique_ptr<BoostEntry> throwing;
    if (!c.lockRefused)
        throwing.reset(new BoostEntry(CPUFeatures::Vesk, ThrowingBoostFactory::instance()));
    ConnectWarningFilter connectWarnings;
    UiTestMachine machine(UiTestMachine::presetWith(
        "vesk", QJsonObject{{"behaviour", QJsonObject{{"boostLock", c.lockRefused ? "ignoreWrites" : "normal"}}}}));
    CorePStateTable::CorePStateTableList tables;
    NBPStateTable::NBPStateTableList nbTables;
    // Made at start-up by the table controller, before any file is loaded.
    CPUBoostSettingsParams params{&machine.accessor()};
    ASSERT_NE(nullptr,
              (FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(machine.accessor(), params)));
    ConfigController dialog(&machine.accessor(), &tables, &nbTables, nullptr);
    QObject::connect(&dialog, &ConfigController::configLoaded, [] { events().push_back("configLoaded"); });
    QObject::connect(&dialog, &ConfigController::configChanged, [] { events().push_back("configChanged"); });
    recordBoxes();
    const CPU& cpu1 = *machine.topology().cpus().at(1);

    // What a loaded file brings: a lock the hardware does not take, a log file and an order.
    BoostSettingsConfig::node(0, "BoostLock").setValue<bool>(true);
    config().child("general").child("logfile").setValue<std::string>("/tmp/loaded.csv");
    config().child("cpuSettings").child("genericTransitionSettings").child("CPU1").child("transitionOrder")
        .setValue<std::string>("Down");
    machine.machine().clearTrace();
    events().clear();

    dialog.onConfigLoaded();

    const std::vector<std::string> log = events();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(BOOST_WARNING, log.back());
    EXPECT_EQ(std::vector<std::string>{BOOST_WARNING}, boxesOf(log));
    for (const char* step : {"nb.onConfigLoaded", "transition.onConfigLoaded", "pstate.onConfigLoaded",
                             "configLoaded", "configChanged"})
        EXPECT_NE(log.end(), std::find(log.begin(), log.end(), step)) << step;
    EXPECT_LT(std::find(log.begin(), log.end(), "configLoaded"), std::find(log.begin(), log.end(), "configChanged"));
    EXPECT_EQ("/tmp/loaded.csv", dialog.findChild<QLineEdit*>("m_general_logfile")->text().toStdString());
    dialog.showCPU(cpu1);
    PerCPUTransitionController* shown = static_cast<PerCPUTransitionController*>(
        dialog.findChild<QStackedWidget*>("m_perCPUTransitionStack")->currentWidget());
    EXPECT_EQ("Down", shown->findChild<QComboBox*>("m_transitionOrder")->currentText().toStdString());
    EXPECT_EQ(0u, machine.machine().peekNode(0, 4, D18F4x15C) & BOOST_LOCK);
}

INSTANTIATE_TEST_SUITE_P(Loads, BoostPartFails,
                         ::testing::Values(BoostFailure{"lockRefused", true}, BoostFailure{"modelThrows", false}),
                         [](const ::testing::TestParamInfo<BoostFailure>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------
// A page throws while a file is applied: File > Open and -load

class PageThrowsOnLoad : public ::testing::Test
{
protected:
    PageThrowsOnLoad()
    {
        qputenv("VANTREL_POWER_STATE", dir.filePath("power.json").toUtf8());
        recordBoxes();
        MessageBoxes::setFileHandler([this](const MessageBoxes::FileRequest&) { return path; });
        window.reset(new AppControllerVesk(&machine.accessor(), nullptr));
        path = dir.filePath("saved.xml");
        // The file: registers not restored at exit, another log file, CPU0 blue with a
        // 123 ms delay.
        config().child("restoreRegisters").setValue<bool>(false);
        config().child("general").child("logfile").setValue<std::string>("/tmp/from-file.csv");
        cpu0Key("colors", "activeColor").setValue<QColor>(QColor(Qt::blue));
        cpu0Key("genericTransitionSettings", "delay").setValue<int>(123);
        ConfigurationFile().save(path);
        config().child("restoreRegisters").setValue<bool>(true);
        config().child("general").child("logfile").setValue<std::string>("/tmp/before.csv");
        cpu0Key("colors", "activeColor").setValue<QColor>(QColor(Qt::green));
        cpu0Key("genericTransitionSettings", "delay").setValue<int>(500);
        window->tableController()->configController()->onConfigLoaded();
        window->tableController()->systemTransitioner()->setLogFilePath("/tmp/before.csv");
        window->findChild<QAction*>("m_action_restoreRegisters")->setChecked(true);
        QObject::connect(window->tableController()->configController(), &ConfigController::configChanged,
                         [] { events().push_back("configChanged"); });
        FakePageScript::current().throwOn = "transition.onConfigLoaded";
        events().clear();
    }
    ~PageThrowsOnLoad() override
    {
        window.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
        MessageBoxes::setFileHandler(MessageBoxes::FileHandler());
        qunsetenv("VANTREL_POWER_STATE");
    }

    static Configuration& cpu0Key(const char* group, const char* name)
    {
        return config().child("cpuSettings").child(group).child("CPU0").child(name);
    }

    // A failed load, said once (boxes); what was applied before the page stays; the dialog's
    // later steps are skipped; the window's own part of the load still runs. The pages that
    // cannot throw show the file, and the window follows its general settings, so a later
    // Save CPUs or run cannot bring the old values back.
    void expectHandled(const std::string& logFile, int delayShown, const std::vector<std::string>& boxes)
    {
        EXPECT_EQ(boxes, boxesOf(events()));
        EXPECT_NE(events().end(), std::find(events().begin(), events().end(), "configChanged"));
        EXPECT_EQ("/tmp/from-file.csv", config().child("general").child("logfile").getValue<std::string>());
        EXPECT_FALSE(window->findChild<QAction*>("m_action_restoreRegisters")->isChecked());
        EXPECT_EQ(logFile, window->tableController()->systemTransitioner()->logFilePath());
        ConfigController* dialog = window->tableController()->configController();
        QSpinBox* delay = dialog->findChild<QStackedWidget*>("m_perCPUTransitionStack")
                              ->widget(0)->findChild<QSpinBox*>("m_delay");
        EXPECT_EQ(delayShown, delay->value());
        int blue = 0;
        for (ColorSwatch* swatch :
             dialog->findChild<QStackedWidget*>("m_colorStack")->widget(0)->findChildren<ColorSwatch*>())
            blue += swatch->color() == QColor(Qt::blue);
        EXPECT_EQ(1, blue);
    }

    FakePages pages{CPUFeatures::Vesk, FakePages::Transition};
    ConnectWarningFilter connectWarnings;
    QTemporaryDir dir;
    GridTestMachine machine;
    std::unique_ptr<AppControllerVesk> window;
    QString path;
};

// A page that fails after the check is a failed load: its box names the file's failure, and
// the file is not the one Save writes to -- nor is the file opened before, whose settings the
// window no longer holds in whole, so that a Save cannot write the mix over it.
TEST_F(PageThrowsOnLoad, FileOpen)
{
    FakePageScript::current().throwOn.clear();
    window->findChild<QAction*>("m_action_load")->trigger();
    ASSERT_EQ(window->configurationFileName(), path);
    FakePageScript::current().throwOn = "transition.onConfigLoaded";
    events().clear();
    window->findChild<QAction*>("m_action_load")->trigger();
    EXPECT_NE(events().end(), std::find(events().begin(), events().end(), "transition.onConfigLoaded"));
    expectHandled("/tmp/from-file.csv", 123,
                  {"box Configuration Error: Configuration file could not be loaded. page failed"});
    EXPECT_TRUE(window->configurationFileName().isEmpty());
}

// Turned round: the run used to start after the failed page. The start ends with the command
// line's error, which says which file failed and why; no run starts.
TEST_F(PageThrowsOnLoad, LoadOnTheCommandLineFailsTheStart)
{
    // The window follows the loaded settings and the command line's -logenable 0 despite
    // the failed page.
    std::string error;
    try {
        window->commandlineController()->parseAndRun(
            QStringList{"vantrel", "-load", path, "-logenable", "0", "-d", "5", "-r"});
    } catch (const CommandlineError& e) {
        error = e.what();
    }
    EXPECT_NE(std::string::npos, error.find("Could not load configuration file: " + path.toStdString())) << error;
    EXPECT_NE(std::string::npos, error.find("page failed")) << error;
    expectHandled("", 5, {});
    EXPECT_FALSE(window->tableController()->runControl().isRunning());
}

// ---------------------------------------------------------------------------------------
// A load while cores run

TEST(LoadWhileCoresRun, WritesNoRegisterAndEmitsNothing)
{
    Configuration::resetForTesting();
    FakePageScript::current() = FakePageScript();
    recordBoxes();
    GridTestMachine machine("vesk");
    PStateTableController& table = machine.table();
    table.updateTimer().stop();
    ConfigController* dialog = table.configController();
    int emitted = 0;
    QObject::connect(dialog, &ConfigController::configLoaded, [&emitted] { ++emitted; });
    QObject::connect(dialog, &ConfigController::configChanged, [&emitted] { ++emitted; });
    QObject::connect(dialog, &ConfigController::AutoModeSet, [&emitted] { ++emitted; });
    config().child("syncmode").setValue<std::string>("Unsynchronized");
    table.systemTransitioner()->setLogFilePath("");
    table.onExecuteAll();
    ASSERT_TRUE(table.runControl().isRunning());

    // A file that would change the boost registers.
    BoostSettingsConfig::node(0, "BoostSrc").setValue<unsigned int>(3);
    machine.machine().clearTrace();
    table.onConfigLoaded();
    int boostWrites = 0;
    for (const sim::TraceEntry& e : machine.machine().trace()) {
        if (e.write && (e.space == sim::Space::Pci || e.reg == 0xC0010015u))
            ++boostWrites;
    }
    EXPECT_EQ(0, boostWrites);
    EXPECT_EQ(0, emitted);
    EXPECT_EQ(0u, machine.machine().peekNode(0, 4, D18F4x15C) & 0x3u);

    table.onStopAll();
    for (CoreTransitioner* core : table.systemTransitioner()->coreTransitioners())
        EXPECT_TRUE(core->thread().wait(30000));
    EXPECT_TRUE(boxesOf(events()).empty());
    MessageBoxes::setHandler(MessageBoxes::Handler());
    Configuration::resetForTesting();
}

// ---------------------------------------------------------------------------------------
// A loaded NumBoostStates reloads the P-states, until a P-state page does it

// The captions of the first core column's buttons, one per row of the grid.
std::vector<std::string> gridCaptions(PStateTableController& table)
{
    std::vector<std::string> captions;
    for (PStateButton* button : table.coreControllers().at(0)->buttons())
        captions.push_back(button->caption().toStdString());
    return captions;
}

struct ReloadCase
{
    const char* name;
    unsigned int numBoostStates;  // in the file; the machine has 1
    bool pstatePage;
    int reloads;
};

void PrintTo(const ReloadCase& c, std::ostream* os)
{
    *os << c.name;
}

class NumBoostStatesLoad : public ::testing::TestWithParam<ReloadCase>
{
protected:
    void TearDown() override
    {
        MessageBoxes::setHandler(MessageBoxes::Handler());
        Configuration::resetForTesting();
    }
};

TEST_P(NumBoostStatesLoad, ReloadsThePStatesFromTheMSRsOnceWhenItChanged)
{
    const ReloadCase& c = GetParam();
    Configuration::resetForTesting();
    std::unique_ptr<FakePages> pages;
    // The reload for a changed NumBoostStates is the dialog's own only while the family has
    // no P-state page: the real Vesk page is kept out of the cases without one.
    std::unique_ptr<Factory<CPUFeatures::Family, PStateConfigController, PStateConfigParam>::ScopedTestEntry> noPage;
    if (c.pstatePage) {
        pages.reset(new FakePages(CPUFeatures::Vesk, FakePages::PState));
    } else {
        noPage.reset(new Factory<CPUFeatures::Family, PStateConfigController, PStateConfigParam>::ScopedTestEntry(
            CPUFeatures::Vesk, nullptr));
        FakePageScript::current() = FakePageScript();
    }
    recordBoxes();
    QTemporaryDir dir;
    const QString path = dir.filePath("boost.xml");
    GridTestMachine machine("vesk");
    PStateTableController& table = machine.table();
    table.updateTimer().stop();
    ConfigController* dialog = table.configController();
    CPUBoostSettingsParams params{&machine.accessor()};
    CPUBoostSettings* boost =
        FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(machine.accessor(), params);
    ASSERT_NE(nullptr, boost);
    const std::vector<std::string> before = gridCaptions(table);

    BoostSettingsConfig::node(0, "NumBoostStates").setValue<unsigned int>(c.numBoostStates);
    ConfigurationFile().save(path);
    boost->readNodeBoost();  // the tree shows the hardware again
    std::vector<std::string> emitted;
    QObject::connect(dialog, &ConfigController::configLoaded, [&emitted] { emitted.push_back("configLoaded"); });
    QObject::connect(dialog, &ConfigController::reloadPStates, [&emitted](CorePStateTable::Source source) {
        emitted.push_back("reloadPStates " + std::to_string(int(source)));
    });
    QObject::connect(dialog, &ConfigController::configChanged, [&emitted] { emitted.push_back("configChanged"); });

    ConfigurationFile file;
    ASSERT_TRUE(file.load(path, false));
    file.commit();
    table.onConfigLoaded();

    std::vector<std::string> expected = {"configLoaded"};
    if (c.reloads)
        expected.push_back("reloadPStates " + std::to_string(int(CorePStateTable::Msr)));
    expected.push_back("configChanged");
    EXPECT_EQ(expected, emitted);
    EXPECT_EQ(c.numBoostStates, (machine.machine().peekNode(0, 4, D18F4x15C) >> 2) & 1u);
    const std::vector<std::string> after = gridCaptions(table);
    // Without the boosted state the same five registers are P0 to P4. A file without a source
    // word keeps the tables' source, as "auto" does: with a P-state page the tables are read
    // again with the count the file gave.
    EXPECT_EQ((std::vector<std::string>{"Pb0", "P0", "P1", "P2", "P3"}), before);
    if (c.reloads || c.pstatePage)
        EXPECT_EQ((std::vector<std::string>{"P0", "P1", "P2", "P3", "P4"}), after);
    else
        EXPECT_EQ(before, after);
    EXPECT_TRUE(boxesOf(events()).empty()) << boxesOf(events()).front();
}

INSTANTIATE_TEST_SUITE_P(Files, NumBoostStatesLoad,
                         ::testing::Values(ReloadCase{"changed", 0, false, 1}, ReloadCase{"kept", 1, false, 0},
                                           ReloadCase{"withAPStatePage", 0, true, 0}),
                         [](const ::testing::TestParamInfo<ReloadCase>& info) { return info.param.name; });

} // namespace
