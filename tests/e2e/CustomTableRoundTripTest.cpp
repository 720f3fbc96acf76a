// A P-state table saved by the program comes back onto the registers it was saved from: the
// table is edited and saved in one session, the configuration saved with File > Save As, and
// File > Open of that file in a later session leaves every P-state register (C001_0064..6B of
// every CPU) and PstateMaxVal (D18F3xDC[10:8] of every node) as the first session had them.

#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "features/CPUBoostSettingsInstances.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStateConfigController.h"
#include "highlevel/ui/mainwindow/AppController.h"
#include "highlevel/ui/mainwindow/CPUTreeSelector.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "lowlevel/PowerSchemeManager.h"
#include "lowlevel/SystemAccessor.h"
#include "tests/support/SimulatedPlatform.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr uint32_t C001_0064 = 0xC0010064u;
constexpr int PSTATE_REGISTERS = 8;
constexpr int F3 = 3;
constexpr uint16_t D18F3xDC = 0xDC;
constexpr unsigned PSTATEMAXVAL_SHIFT = 8;
constexpr uint32_t PSTATEMAXVAL_MASK = 0x7;
constexpr uint64_t PSTATE_ENABLE = 1ull << 63;
// IddValue and IddDiv (bits 41:32): not part of a stored table.
constexpr uint64_t IDD_FIELDS = 0x3FFull << 32;

typedef FamilyFactory<AppController, std::pair<SystemAccessor*, PowerSchemeManager*>> WindowFactory;

std::vector<uint64_t> pstateRegisters(sim::Machine& machine)
{
    std::vector<uint64_t> values;
    for (int cpu = 0; cpu < machine.cpuCount(); ++cpu)
        for (int n = 0; n < PSTATE_REGISTERS; ++n)
            values.push_back(machine.peekMsr(cpu, C001_0064 + n));
    for (int node = 0; node < machine.nodeCount(); ++node)
        values.push_back((machine.peekNode(node, F3, D18F3xDC) >> PSTATEMAXVAL_SHIFT) & PSTATEMAXVAL_MASK);
    return values;
}

// Every P-state register and D18F3xDC whole, to start a later session from them.
struct RegisterState
{
    std::vector<uint64_t> msrs;
    std::vector<uint32_t> nodes;
};

RegisterState registerState(sim::Machine& machine)
{
    RegisterState state;
    for (int cpu = 0; cpu < machine.cpuCount(); ++cpu)
        for (int n = 0; n < PSTATE_REGISTERS; ++n)
            state.msrs.push_back(machine.peekMsr(cpu, C001_0064 + n));
    for (int node = 0; node < machine.nodeCount(); ++node)
        state.nodes.push_back(machine.peekNode(node, F3, D18F3xDC));
    return state;
}

void putRegisterState(sim::Machine& machine, const RegisterState& state)
{
    std::size_t at = 0;
    for (int cpu = 0; cpu < machine.cpuCount(); ++cpu)
        for (int n = 0; n < PSTATE_REGISTERS; ++n)
            machine.pokeMsr(cpu, C001_0064 + n, state.msrs[at++]);
    for (int node = 0; node < machine.nodeCount(); ++node)
        machine.pokeNode(node, F3, D18F3xDC, state.nodes[static_cast<std::size_t>(node)]);
}

// What a view's grid shows, row by row: a check box as 1 or 0, a combo box its current text,
// an item its text.
std::vector<std::string> gridText(QWidget* view)
{
    std::vector<std::string> rows;
    QTableWidget* grid = view ? view->findChild<QTableWidget*>("m_pstateTable") : nullptr;
    if (!grid)
        return rows;
    for (int row = 0; row < grid->rowCount(); ++row) {
        std::string text;
        for (int column = 0; column < grid->columnCount(); ++column) {
            QWidget* cell = grid->cellWidget(row, column);
            if (QCheckBox* box = qobject_cast<QCheckBox*>(cell))
                text += box->isChecked() ? "1" : "0";
            else if (QComboBox* combo = qobject_cast<QComboBox*>(cell))
                text += combo->currentText().toStdString();
            else if (QTableWidgetItem* item = grid->item(row, column))
                text += item->text().toStdString();
            text += "|";
        }
        rows.push_back(text);
    }
    return rows;
}

class CustomTableRoundTrip : public ::testing::Test
{
protected:
    CustomTableRoundTrip()
    {
        // Private state and locks, apart from the other test programs running at the same time.
        qputenv("VANTREL_POWER_STATE", m_dir.filePath("power.json").toUtf8());
        m_runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_dir.path().toUtf8());
        m_workingDir = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            m_boxes.push_back(request.title.toStdString() + ": " + request.text.toStdString());
            return MessageBoxes::defaultAnswer(request);
        });
        MessageBoxes::setFileHandler([this](const MessageBoxes::FileRequest&) { return m_file; });
        m_file = m_dir.filePath("saved.vnx");
    }

    ~CustomTableRoundTrip() override
    {
        MessageBoxes::setHandler(MessageBoxes::Handler());
        MessageBoxes::setFileHandler(MessageBoxes::FileHandler());
        Configuration::resetForTesting();
        resetCPUBoostSettingsForTests();
        qunsetenv("VANTREL_POWER_STATE");
        qputenv("XDG_RUNTIME_DIR", m_runtime);
        QDir::setCurrent(m_workingDir);
    }

    // A start of the program on the machine as it is.
    std::unique_ptr<AppController> start(SimulatedPlatform& platform)
    {
        Configuration::resetForTesting();
        resetCPUBoostSettingsForTests();
        const std::pair<SystemAccessor*, PowerSchemeManager*> param(&platform.accessor(), nullptr);
        std::unique_ptr<AppController> app(WindowFactory::createForSystem(platform.accessor(), param));
        if (app)
            app->findChild<QAction*>("m_action_usePStateControl")->setChecked(true);
        return app;
    }

    static QWidget* shownView(AppController& app)
    {
        PStateConfigController* page = app.tableController()->configController()->findChild<PStateConfigController*>();
        return page ? page->findChild<QStackedWidget*>()->currentWidget() : nullptr;
    }

    // Add New State at the insert point (-1: "Bottom"), the new row ticked, then "Save CPUs"
    // with every CPU ticked.
    static void addTickAndSave(AppController& app, int insertAt)
    {
        QWidget* view = shownView(app);
        ASSERT_TRUE(view);
        QComboBox* insertPoint = view->findChild<QComboBox*>("m_insertPoint");
        QTableWidget* grid = view->findChild<QTableWidget*>("m_pstateTable");
        const int row = insertAt < 0 ? grid->rowCount() : insertAt;
        insertPoint->setCurrentIndex(insertAt < 0 ? insertPoint->count() - 1 : insertAt);
        view->findChild<QPushButton*>("m_add")->click();
        // Brix rows have no Enable box.
        if (QCheckBox* enable = qobject_cast<QCheckBox*>(grid->cellWidget(row, 0)))
            enable->setChecked(true);
        ConfigController* dialog = app.tableController()->configController();
        CPUTreeSelector* tree = dialog->findChild<CPUTreeSelector*>("m_cpuSelector");
        tree->checkAll();
        dialog->findChild<QPushButton*>("m_cpus_save")->click();
    }

    // Delete Selected on the last row, then "Save CPUs" with every CPU ticked.
    static void deleteLastAndSave(AppController& app)
    {
        QWidget* view = shownView(app);
        ASSERT_TRUE(view);
        QTableWidget* grid = view->findChild<QTableWidget*>("m_pstateTable");
        grid->selectRow(grid->rowCount() - 1);
        view->findChild<QPushButton*>("m_delete")->click();
        ConfigController* dialog = app.tableController()->configController();
        dialog->findChild<CPUTreeSelector*>("m_cpuSelector")->checkAll();
        dialog->findChild<QPushButton*>("m_cpus_save")->click();
    }

    QTemporaryDir m_dir;
    QString m_file;
    QByteArray m_runtime;
    QString m_workingDir;
    std::vector<std::string> m_boxes;
};

// A table with a gap (disabled registers), Add, Save, File > Save As, restart, File > Open:
// no register changes.
TEST_F(CustomTableRoundTrip, SavedTableOpensOntoItsRegisters)
{
    struct Case { const char* preset; std::vector<int> gaps; int insertAt; };
    for (const Case& c : {Case{"vesk", {1, 3}, 1}, Case{"sorn", {1}, -1}, Case{"cadi", {1}, -1},
                          Case{"mure", {1, 3}, 1}, Case{"taly", {1}, -1}}) {
        SCOPED_TRACE(c.preset);
        m_boxes.clear();
        SimulatedPlatform platform(c.preset);
        sim::Machine& machine = platform.machine();
        for (int cpu = 0; cpu < machine.cpuCount(); ++cpu)
            for (int n : c.gaps)
                machine.pokeMsr(cpu, C001_0064 + n, machine.peekMsr(cpu, C001_0064 + n) & ~PSTATE_ENABLE);
        std::vector<uint64_t> saved;
        {
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            // The registers stay as the session left them: the Open must not change them.
            app->findChild<QAction*>("m_action_restoreRegisters")->setChecked(false);
            addTickAndSave(*app, c.insertAt);
            saved = pstateRegisters(machine);
            app->onSaveConfigAs();
        }
        {
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            EXPECT_EQ(pstateRegisters(machine), saved);
            app->onLoadConfig();
            EXPECT_EQ(app->configurationFileName(), m_file);
            EXPECT_EQ(pstateRegisters(machine), saved);
        }
        EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
    }
}

// After a Save of a longer table, File > Open of a file that holds fewer P-states loads those
// and no more: page and registers end as the same file leaves them on a fresh start from the
// registers the session had.
TEST_F(CustomTableRoundTrip, OpenedFileLoadsOnlyThePStatesItHolds)
{
    for (const char* preset : {"brix", "vesk", "taly", "sorn", "pirk", "pirk2", "cadi", "mure"}) {
        SCOPED_TRACE(preset);
        m_boxes.clear();
        SimulatedPlatform platform(preset);
        sim::Machine& machine = platform.machine();
        std::vector<std::string> savedRows;
        RegisterState atOpen;
        std::vector<uint64_t> openedInSession;
        std::vector<std::string> shownInSession;
        {
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            deleteLastAndSave(*app);
            savedRows = gridText(shownView(*app));
            app->onSaveConfigAs();
            addTickAndSave(*app, -1);
            ASSERT_EQ(gridText(shownView(*app)).size(), savedRows.size() + 1);
            atOpen = registerState(machine);
            app->onLoadConfig();
            openedInSession = pstateRegisters(machine);
            shownInSession = gridText(shownView(*app));
        }
        EXPECT_EQ(shownInSession.size(), savedRows.size());
        putRegisterState(machine, atOpen);
        std::unique_ptr<AppController> app = start(platform);
        ASSERT_TRUE(app);
        app->onLoadConfig();
        EXPECT_EQ(openedInSession, pstateRegisters(machine));
        EXPECT_EQ(shownInSession, gridText(shownView(*app)));
        EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
    }
}

// Taly: a configuration saved while power measurement mode was on, opened on a machine fresh
// from power-on, brings the mode's registers back: no P-state lands on another's register.
// The stored table holds no currents: the register that had none keeps its own.
TEST_F(CustomTableRoundTrip, TalyPowerMeasurementConfigurationOpensWithoutRotating)
{
    std::vector<uint64_t> measuring;
    {
        SimulatedPlatform platform("taly");
        std::unique_ptr<AppController> app = start(platform);
        ASSERT_TRUE(app);
        app->findChild<QAction*>("m_action_powerMeasurementMode")->setChecked(true);
        measuring = pstateRegisters(platform.machine());
        app->onSaveConfigAs();
    }
    SimulatedPlatform platform("taly");
    const std::vector<uint64_t> fresh = pstateRegisters(platform.machine());
    std::vector<uint64_t> expected = measuring;
    for (int cpu = 0; cpu < platform.machine().cpuCount(); ++cpu) {
        const std::size_t at = static_cast<std::size_t>(cpu * PSTATE_REGISTERS + 4);
        expected[at] = (measuring[at] & ~IDD_FIELDS) | (fresh[at] & IDD_FIELDS);
    }
    std::unique_ptr<AppController> app = start(platform);
    ASSERT_TRUE(app);
    app->onLoadConfig();
    EXPECT_EQ(app->configurationFileName(), m_file);
    EXPECT_TRUE(app->findChild<QAction*>("m_action_powerMeasurementMode")->isChecked());
    EXPECT_EQ(pstateRegisters(platform.machine()), expected);
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
}

// The HwIndex keys of the stored custom tables of a saved file, changed by edit (each key
// element, the P-state's position and the table's); the file written back.
void editStoredIndexes(const QString& file, const std::function<void(QDomElement&, int, int)>& edit)
{
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(&in));
    in.close();
    const QDomElement settings = document.documentElement().firstChildElement("cpuSettings");
    int t = 0;
    for (QDomElement table = settings.firstChildElement("pstateTable"); !table.isNull();
         table = table.nextSiblingElement("pstateTable"), ++t) {
        int p = 0;
        for (QDomElement pstate = table.firstChildElement("pstate"); !pstate.isNull();
             pstate = pstate.nextSiblingElement("pstate"), ++p) {
            QDomElement index = pstate.firstChildElement("HwIndex");
            if (!index.isNull())
                edit(index, p, t);
        }
    }
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(document.toByteArray(1));
}

void setText(QDomElement& element, const QString& text)
{
    while (!element.firstChild().isNull())
        element.removeChild(element.firstChild());
    if (!text.isEmpty())
        element.appendChild(element.ownerDocument().createTextNode(text));
}

// Whether the index belongs to the last P-state of its table.
bool isLast(const QDomElement& index)
{
    return index.parentNode().nextSiblingElement("pstate").isNull();
}

// File > Open of a saved custom table whose stored hardware indexes were edited by hand: only
// indexes that put every P-state on a register of its own, in ascending order, load; a file
// with no index at all loads by position; anything else refuses the whole load with its box
// before any register is written.
TEST_F(CustomTableRoundTrip, StoredIndexesLoadOnlyWhenEachPStateHasARegisterOfItsOwn)
{
    const std::string incompatible =
        "Configuration Error: Configuration file could not be loaded. Configuration file is from incompatible system or "
        "Vantrel version.";
    const std::string shared =
        "Cannot load PStates: Two PStates of the configuration use one PState register; nothing was loaded.";
    using Edit = std::function<void(QDomElement&, int, int)>;
    struct Case { const char* name; Edit edit; bool refused; std::string box; };
    const auto registersOf = [](const std::string& preset) { return preset == "vesk" ? 5 : 8; };
    for (const char* preset : {"vesk", "taly", "sorn", "cadi", "mure"}) {
        const QString count = QString::number(registersOf(preset));
        const std::vector<Case> cases = {
            {"register count", [&](QDomElement& e, int p, int) { if (p == 1) setText(e, count); }, true, incompatible},
            {"255", [](QDomElement& e, int p, int) { if (p == 1) setText(e, "255"); }, true, incompatible},
            // Ascending all the same: only the range check refuses these.
            {"last at register count", [&](QDomElement& e, int, int) { if (isLast(e)) setText(e, count); }, true,
             incompatible},
            {"last at 255", [](QDomElement& e, int, int) { if (isLast(e)) setText(e, "255"); }, true, incompatible},
            {"missing on one", [](QDomElement& e, int p, int) { if (p == 1) e.parentNode().removeChild(e); }, true,
             incompatible},
            {"empty", [](QDomElement& e, int p, int) { if (p == 1) setText(e, ""); }, true, incompatible},
            {"descending", [](QDomElement& e, int p, int) { if (p < 2) setText(e, QString::number(1 - p)); }, true,
             incompatible},
            {"duplicate", [](QDomElement& e, int p, int) { if (p == 1) setText(e, "0"); }, true, shared},
            {"not a number", [](QDomElement& e, int p, int) { if (p == 1) setText(e, "one"); }, true, incompatible},
            {"none at all", [](QDomElement& e, int, int) { e.parentNode().removeChild(e); }, false, ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(preset) + ", " + c.name);
            m_boxes.clear();
            SimulatedPlatform platform(preset);
            sim::Machine& machine = platform.machine();
            const RegisterState fresh = registerState(machine);
            std::vector<uint64_t> saved;
            {
                std::unique_ptr<AppController> app = start(platform);
                ASSERT_TRUE(app);
                app->findChild<QAction*>("m_action_restoreRegisters")->setChecked(false);
                deleteLastAndSave(*app);
                saved = pstateRegisters(machine);
                app->onSaveConfigAs();
            }
            ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
            editStoredIndexes(m_file, c.edit);
            // The registers as at power-on: a load that went through would change them.
            putRegisterState(machine, fresh);
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            const RegisterState before = registerState(machine);
            app->onLoadConfig();
            if (c.refused) {
                EXPECT_EQ(m_boxes, std::vector<std::string>{c.box});
                EXPECT_EQ(registerState(machine).msrs, before.msrs);
                EXPECT_EQ(registerState(machine).nodes, before.nodes);
                EXPECT_TRUE(app->configurationFileName().isNull());
            } else {
                EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
                EXPECT_EQ(pstateRegisters(machine), saved);
            }
        }
    }
}
} // namespace
