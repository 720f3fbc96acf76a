// "PState Max Value" (D18F3xDC[10:8]) on every family that writes its tables: an unattended
// start and a load of a file the program itself saved leave it as it was, from the first
// option to the end of the run; only enabled P-states may ever become selectable.

#include "app/Configuration.h"
#include "app/ConfigurationFile.h"
#include "app/FamilyFactory.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/AppController.h"
#include "lowlevel/PowerSchemeManager.h"
#include "lowlevel/SystemAccessor.h"
#include "tests/support/SimulatedPlatform.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(Families, PStateMaxValKeptTest,
                         ::testing::Values("vesk", "vesk-gfx", "taly", "sorn", "pirk", "pirk2", "cadi", "mure",
                                           "vesk-acpi-capped", "sorn-acpi-capped", "pirk-acpi-capped",
                                           "cadi-acpi-capped", "mure-acpi-capped", "taly-fmax-capped"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });
} // namespace
