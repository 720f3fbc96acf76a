// "PState Max Value" (D18F3xDC[10:8]) on every family that writes its tables: an unattended
// start and a load of a file the program itself saved leave it as it was, from the first
// option to the end of the run; only enabled P-states may ever become selectable. A cap the
// firmware set stays whatever rows the user deletes; a row the user adds above it raises it.

#include "app/Configuration.h"
#include "app/ConfigurationFile.h"
#include "app/FamilyFactory.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStateConfigController.h"
#include "highlevel/ui/mainwindow/AppController.h"
#include "highlevel/ui/mainwindow/CPUTreeSelector.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/PowerSchemeManager.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "tests/support/ConnectWarningFilter.h"
#include "tests/support/CoreStatus.h"
#include "transition/SystemTransitioner.h"
#include "tests/support/SimulatedPlatform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int F3 = 3;
constexpr uint16_t D18F3xDC = 0xDC;
constexpr unsigned PSTATEMAXVAL_SHIFT = 8;
constexpr uint32_t PSTATEMAXVAL_MASK = 0x7;
const int RUN_END_TIMEOUT_MS = 60000;
constexpr uint32_t MSR_C001_0064 = 0xC0010064u;
constexpr uint32_t MSR_C001_0062 = 0xC0010062u;
constexpr uint64_t PSTATE_ENABLE = 1ull << 63;
const int STATUS_READS = 1000;

typedef FamilyFactory<AppController, std::pair<SystemAccessor*, PowerSchemeManager*>> WindowFactory;

uint32_t pstateMaxVal(sim::Machine& machine, int node)
{
    return (machine.peekNode(node, F3, D18F3xDC) >> PSTATEMAXVAL_SHIFT) & PSTATEMAXVAL_MASK;
}

class PStateMaxValKeptTest : public ::testing::TestWithParam<const char*>
{
protected:
    PStateMaxValKeptTest() : m_platform(GetParam())
    {
        // Private state and locks, apart from the other test programs running at the same time.
        qputenv("VANTREL_POWER_STATE", m_dir.filePath("power.json").toUtf8());
        m_runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_dir.path().toUtf8());
        // The run's log directory goes where the program was started.
        m_workingDir = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        Configuration::resetForTesting();
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            m_boxes += request.title + ": " + request.text + "\n";
            return MessageBoxes::defaultAnswer(request);
        });
        for (int node = 0; node < m_platform.machine().nodeCount(); ++node)
            m_before.push_back(pstateMaxVal(m_platform.machine(), node));
    }

    ~PStateMaxValKeptTest() override
    {
        MessageBoxes::setHandler(MessageBoxes::Handler());
        Configuration::resetForTesting();
        qunsetenv("VANTREL_POWER_STATE");
        qputenv("XDG_RUNTIME_DIR", m_runtime);
        QDir::setCurrent(m_workingDir);
    }

    std::unique_ptr<AppController> window()
    {
        const std::pair<SystemAccessor*, PowerSchemeManager*> param(&m_platform.accessor(), nullptr);
        return std::unique_ptr<AppController>(WindowFactory::createForSystem(m_platform.accessor(), param));
    }

    // Every node's field as it was, and no write of D18F3xDC since the last clear that held
    // another value.
    void expectKept(const std::string& when)
    {
        SCOPED_TRACE(when);
        sim::Machine& machine = m_platform.machine();
        for (int node = 0; node < int(m_before.size()); ++node)
            EXPECT_EQ(m_before[node], pstateMaxVal(machine, node)) << "node " << node;
        for (const sim::TraceEntry& entry : machine.trace()) {
            if (entry.write && entry.space == sim::Space::Pci && entry.node >= 0 && entry.function == F3
                && entry.reg == D18F3xDC && entry.node < int(m_before.size())) {
                EXPECT_EQ(m_before[entry.node], (entry.value >> PSTATEMAXVAL_SHIFT) & PSTATEMAXVAL_MASK)
                    << "node " << entry.node;
            }
        }
    }

    // Starts the window with the options, lets the unattended run end and the window close.
    void runUnattended(const QStringList& options)
    {
        std::unique_ptr<AppController> app = window();
        ASSERT_TRUE(app);
        app->show();
        m_platform.machine().clearTrace();
        app->startWith(QStringList{"vantrel"} + options);
        expectKept("after the options");
        EXPECT_TRUE(QTest::qWaitFor([&app] { return !app->isVisible(); }, RUN_END_TIMEOUT_MS));
        EXPECT_EQ(app->exitCode(), 0) << m_boxes.toStdString();
        expectKept("at the end of the run");
    }

    QTemporaryDir m_dir;
    SimulatedPlatform m_platform;
    std::vector<uint32_t> m_before;
    QByteArray m_runtime;
    QString m_workingDir;
    QString m_boxes;
};

// The plain run, and one whose option changes the settings (and so goes through the
// configuration load).
TEST_P(PStateMaxValKeptTest, AnUnattendedRunLeavesIt)
{
    runUnattended({"-run", "200", "-quit"});
    runUnattended({"-mode", "Random", "-run", "200", "-quit"});
}

TEST_P(PStateMaxValKeptTest, LoadingASavedFileLeavesIt)
{
    const QString file = m_dir.filePath("saved.vnx");
    {
        std::unique_ptr<AppController> app = window();
        ASSERT_TRUE(app);
        ConfigurationFile configuration;
        configuration.save(file);
    }
    ASSERT_GT(QFileInfo(file).size(), 0);
    expectKept("after the save");
    runUnattended({"-load", file, "-run", "200", "-quit"});
}

std::string presetName(const char* preset)
{
    std::string name = preset;
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

// The user edits the rows of the P-state page of the settings dialog, ticks every CPU and
// clicks Save CPUs, as often as a case says.
class PStateMaxValCapTest : public ::testing::TestWithParam<const char*>
{
protected:
    PStateMaxValCapTest() : m_platform(GetParam())
    {
        Configuration::resetForTesting();
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            m_boxes.push_back(request.title.toStdString() + ": " + request.text.toStdString());
            return MessageBoxes::defaultAnswer(request);
        });
    }

    ~PStateMaxValCapTest() override
    {
        m_window.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
        Configuration::resetForTesting();
    }

    // The program starts with every core on software P-state softwarePState.
    void start(unsigned softwarePState = 0)
    {
        sim::Machine& machine = m_platform.machine();
        for (int cpu = 0; cpu < machine.cpuCount(); ++cpu) {
            ASSERT_TRUE(machine.writeMsr(cpu, MSR_C001_0062, softwarePState));
            for (int reads = 0; reads < STATUS_READS && CoreStatus(machine, cpu).softwareNumber() != softwarePState;)
                ++reads;
        }
        const std::pair<SystemAccessor*, PowerSchemeManager*> param(&m_platform.accessor(), nullptr);
        m_window.reset(WindowFactory::createForSystem(m_platform.accessor(), param));
        ASSERT_TRUE(m_window);
        m_atStart = pstateMaxVals();
    }

    ConfigController* dialog() const { return m_window->tableController()->configController(); }
    QWidget* shownView() const
    {
        return dialog()->findChild<PStateConfigController*>()->findChild<QStackedWidget*>()->currentWidget();
    }
    QTableWidget* grid() const { return shownView()->findChild<QTableWidget*>("m_pstateTable"); }

    const CorePStateTable& shownTable() const
    {
        return *m_window->tableController()->systemTransitioner()->corePStateTables()->front();
    }

    // The row of CPU 0's P-state of that name ("P0").
    int rowNamed(const std::string& name) const
    {
        const CorePStateTable& table = shownTable();
        for (std::size_t r = 0; r < table.pstates.size(); ++r)
            if (table.pstates[r]->name() == name)
                return static_cast<int>(r);
        return -1;
    }

    // The row of the P-state CPU 0 runs, by the hardware number it reports.
    int runningRow() const
    {
        const int running = CoreStatus(m_platform.machine(), 0).hardwareIndex();
        const CorePStateTable& table = shownTable();
        for (std::size_t r = 0; r < table.pstates.size(); ++r)
            if (table.pstates[r]->hardwareIndex() == running)
                return static_cast<int>(r);
        return -1;
    }

    void deleteRow(int row)
    {
        ASSERT_GE(row, 0);
        grid()->clearSelection();
        grid()->selectionModel()->select(grid()->model()->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        shownView()->findChild<QPushButton*>("m_delete")->click();
    }

    // A row added at the bottom, enabled.
    void addRowAtBottom()
    {
        QComboBox* insertPoint = shownView()->findChild<QComboBox*>("m_insertPoint");
        insertPoint->setCurrentIndex(insertPoint->count() - 1);
        shownView()->findChild<QPushButton*>("m_add")->click();
        ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
        qobject_cast<QCheckBox*>(grid()->cellWidget(grid()->rowCount() - 1, 0))->setChecked(true);
    }

    void saveCPUs()
    {
        CPUTreeSelector* tree = dialog()->findChild<CPUTreeSelector*>("m_cpuSelector");
        for (const CPU* cpu : m_platform.accessor().topology()->cpus())
            tree->check(*cpu);
        dialog()->findChild<QPushButton*>("m_cpus_save")->click();
    }

    // The hardware index of the last P-state of CPU 0's table.
    int lastIndex() const
    {
        return shownTable().pstates.back()->hardwareIndex();
    }

    std::vector<uint32_t> pstateMaxVals() const
    {
        std::vector<uint32_t> fields;
        for (int node = 0; node < m_platform.machine().nodeCount(); ++node)
            fields.push_back(pstateMaxVal(m_platform.machine(), node));
        return fields;
    }

    void expectNoBox() const { EXPECT_TRUE(m_boxes.empty()) << m_boxes.front(); }

    ConnectWarningFilter m_connectWarnings{{
        "QMetaObject::connectSlotsByName: No matching signal for on_m_NbPsC0TimerCmb_textChanged(QString)",
        "QMetaObject::connectSlotsByName: No matching signal for on_m_BoostSrcCmb_textChanged(QString)"}};
    SimulatedPlatform m_platform;
    std::unique_ptr<AppController> m_window;
    std::vector<uint32_t> m_atStart;
    std::vector<std::string> m_boxes;
};

// Deleting a row the firmware let the cores select (P0, or the one they run) leaves the capped
// P-state as unselectable as it was.
TEST_P(PStateMaxValCapTest, DeletingP0KeepsTheCap)
{
    start();
    deleteRow(rowNamed("P0"));
    saveCPUs();
    expectNoBox();
    EXPECT_EQ(pstateMaxVals(), m_atStart);
}

// The field is then the highest register left of a P-state the firmware let the cores select
// (rows keep their registers on a delete): below the deleted row's where that was the highest.
TEST_P(PStateMaxValCapTest, DeletingTheRunningRowKeepsTheCap)
{
    start(1);
    deleteRow(runningRow());
    saveCPUs();
    expectNoBox();
    std::vector<uint32_t> expected = m_atStart;
    for (uint32_t& field : expected) {
        uint32_t highest = 0;
        for (const CorePState* pstate : shownTable().pstates)
            if (pstate->isEnabled() && static_cast<uint32_t>(pstate->hardwareIndex()) <= field)
                highest = std::max(highest, static_cast<uint32_t>(pstate->hardwareIndex()));
        field = highest;
    }
    EXPECT_EQ(pstateMaxVals(), expected);
}

// The register of the deleted P0 cannot be disabled on CPU 0: a box says the Save failed, and
// the cap stays.
TEST_P(PStateMaxValCapTest, AFailedDisableOfADeletedRowIsReported)
{
    start();
    const int p0 = rowNamed("P0");
    ASSERT_GE(p0, 0);
    const uint32_t p0Register = MSR_C001_0064 + static_cast<uint32_t>(shownTable().pstates[p0]->hardwareIndex());
    sim::Machine& machine = m_platform.machine();
    machine.addFault(sim::Fault::msr(p0Register, sim::Access::Write, 0));
    deleteRow(p0);
    saveCPUs();
    machine.clearFaults();
    EXPECT_NE(machine.peekMsr(0, p0Register) & PSTATE_ENABLE, 0u);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes.front().find("could not be written"), std::string::npos) << m_boxes.front();
    EXPECT_EQ(pstateMaxVals(), m_atStart);
}

// Machines with a P-state register free above the enabled ones, which Add takes.
class PStateMaxValAddTest : public PStateMaxValCapTest
{
};

// A row added, saved, deleted and saved again: no net change, and the cap stays.
TEST_P(PStateMaxValAddTest, AddSaveDeleteSaveKeepsTheCap)
{
    start();
    addRowAtBottom();
    saveCPUs();
    deleteRow(grid()->rowCount() - 1);
    saveCPUs();
    expectNoBox();
    EXPECT_EQ(pstateMaxVals(), m_atStart);
}

// A register the user enables above the cap becomes selectable: the field rises to it.
TEST_P(PStateMaxValAddTest, AnAddAboveTheCapRaisesIt)
{
    start();
    addRowAtBottom();
    saveCPUs();
    expectNoBox();
    EXPECT_EQ(pstateMaxVals(), std::vector<uint32_t>(m_atStart.size(), static_cast<uint32_t>(lastIndex())));
}

// The first read of the added register fails once on every CPU: the Save still enables it on
// every CPU and makes it selectable.
TEST_P(PStateMaxValAddTest, AnAddWhoseFirstReadFailsIsSelectable)
{
    start();
    const int added = lastIndex() + 1;
    addRowAtBottom();
    sim::Machine& machine = m_platform.machine();
    for (int cpu = 0; cpu < machine.cpuCount(); ++cpu)
        machine.addFault(sim::Fault::msr(MSR_C001_0064 + static_cast<uint32_t>(added), sim::Access::Read, cpu,
                                         sim::Fault::Once));
    saveCPUs();
    machine.clearFaults();
    expectNoBox();
    for (int cpu = 0; cpu < machine.cpuCount(); ++cpu)
        EXPECT_NE(machine.peekMsr(cpu, MSR_C001_0064 + static_cast<uint32_t>(added)) & PSTATE_ENABLE, 0u)
            << "CPU " << cpu;
    EXPECT_EQ(pstateMaxVals(), std::vector<uint32_t>(m_atStart.size(), static_cast<uint32_t>(added)));
}

// The write of the added register fails on CPU 0: a box says the Save failed, and the node's
// field stays as it was.
TEST_P(PStateMaxValAddTest, AFailedWriteOfTheAddedRegisterIsReported)
{
    start();
    const int added = lastIndex() + 1;
    addRowAtBottom();
    sim::Machine& machine = m_platform.machine();
    machine.addFault(sim::Fault::msr(MSR_C001_0064 + static_cast<uint32_t>(added), sim::Access::Write, 0));
    saveCPUs();
    machine.clearFaults();
    EXPECT_EQ(machine.peekMsr(0, MSR_C001_0064 + static_cast<uint32_t>(added)) & PSTATE_ENABLE, 0u);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes.front().find("could not be written"), std::string::npos) << m_boxes.front();
    EXPECT_EQ(pstateMaxVals(), m_atStart);
}

std::string presetTestName(const ::testing::TestParamInfo<const char*>& info)
{
    return presetName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Families, PStateMaxValKeptTest,
                         ::testing::Values("vesk", "vesk-gfx", "taly", "sorn", "pirk", "pirk2", "cadi", "mure",
                                           "vesk-acpi-capped", "sorn-acpi-capped", "pirk-acpi-capped",
                                           "cadi-acpi-capped", "mure-acpi-capped", "taly-fmax-capped"),
                         presetTestName);

INSTANTIATE_TEST_SUITE_P(Capped, PStateMaxValCapTest,
                         ::testing::Values("vesk-acpi-capped", "sorn-acpi-capped", "pirk-acpi-capped",
                                           "cadi-acpi-capped", "mure-acpi-capped", "taly-fmax-capped"),
                         presetTestName);
// Not capped too: an added register raises the field all the same.
INSTANTIATE_TEST_SUITE_P(FreeRegister, PStateMaxValAddTest,
                         ::testing::Values("sorn-acpi-capped", "pirk-acpi-capped", "cadi-acpi-capped",
                                           "taly-fmax-capped", "sorn", "pirk", "pirk2", "cadi", "taly"),
                         presetTestName);
} // namespace
