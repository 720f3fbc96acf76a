// A configuration load that fails after it has written registers: a P-state register write that
// fails on one CPU, or a write of the last page's register that fails after the earlier pages
// wrote theirs. File > Open and -load alike fail as a whole: every register is as before the
// load (or the box names what stayed), the box names the register that failed, the file does not
// become the current one, -load ends the start, and the tables show what the registers hold.

#include "app/CommandlineError.h"
#include "highlevel/ui/mainwindow/AppController.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/mainwindow/RunControl.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "tests/support/RegisterSnapshot.h"
#include "tests/support/SimulatedPlatform.h"
#include "tests/support/WindowSessionTest.h"

#include <QAction>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr uint32_t C001_0065 = 0xC0010065u;
// The lowest bit of CpuVid ([15:9] or wider) on every family with P-state registers.
constexpr uint64_t LOWEST_VID_BIT = 1ull << 9;
constexpr int F3 = 3;
constexpr int F4 = 4;
constexpr uint16_t D18F3xA0 = 0xA0;
constexpr uint16_t D18F3xD8 = 0xD8;
constexpr uint16_t D18F4x1AC = 0x1AC;
const std::string NOT_LOADED = "Configuration Error: Configuration file could not be loaded. ";
const std::string ALL_PUT_BACK = "Every register the load had written was put back.";

// A register field of a node that a page's load writes, changed after the file was saved.
struct NodeField
{
    int node;
    int function;
    uint16_t offset;
    uint32_t lowestBit;
};

class FailedLoadPutBack : public WindowSessionTest
{
protected:
    FailedLoadPutBack() { m_file = m_dir.filePath("saved.vnx"); }

    // P-state control ticked, and register restore unticked.
    void prepare(AppController& app) override
    {
        WindowSessionTest::prepare(app);
        app.findChild<QAction*>("m_action_restoreRegisters")->setChecked(false);
    }

    void recordBox(const QString& box) override { m_boxes.push_back(box.toStdString()); }

    // A session that saves the configuration as the machine holds it (File > Save As).
    void saveFile(SimulatedPlatform& platform)
    {
        std::unique_ptr<AppController> app = start(platform);
        ASSERT_TRUE(app);
        app->onSaveConfigAs();
        ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
    }

    // File > Open or -load (with a run asked for) of the saved file in a new session, with
    // `fault` in place: what the box (or the command line's error) says. Every register is as
    // before the load, the tables as they were, the file not current and no run started.
    std::string expectFailedAndPutBack(SimulatedPlatform& platform, const sim::Fault& fault, bool commandLine)
    {
        m_boxes.clear();
        std::unique_ptr<AppController> app = start(platform);
        if (!app) {
            ADD_FAILURE() << "no window";
            return std::string();
        }
        sim::Machine& machine = platform.machine();
        const RegisterSnapshot before(machine);
        const std::vector<std::string> tablesBefore = tableCodes(*app);
        machine.addFault(fault);
        std::string said;
        if (commandLine) {
            try {
                app->startWith({"vantrel", "-load", m_file, "-loop", "1", "-quit"});
            } catch (const CommandlineError& e) {
                said = e.what();
            }
            EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
            EXPECT_FALSE(app->tableController()->runControl().isRunning());
            const std::string header = "Could not load configuration file: " + m_file.toStdString() + "\n";
            EXPECT_EQ(said.rfind(header, 0), 0u) << said;
            said = said.rfind(header, 0) == 0 ? said.substr(header.size()) : said;
        } else {
            app->onLoadConfig();
            EXPECT_EQ(m_boxes.size(), 1u);
            said = m_boxes.empty() ? std::string() : m_boxes.front();
        }
        machine.clearFaults();
        EXPECT_EQ(said.rfind(NOT_LOADED, 0), 0u) << said;
        EXPECT_EQ(before.describeDifferencesTo(RegisterSnapshot(machine)), "");
        EXPECT_EQ(tableCodes(*app), tablesBefore);
        EXPECT_TRUE(app->configurationFileName().isNull());
        if (!m_savedAfter.isEmpty()) {
            std::swap(m_file, m_savedAfter);
            app->onSaveConfigAs();
            std::swap(m_file, m_savedAfter);
        }
        return said.rfind(NOT_LOADED, 0) == 0 ? said.substr(NOT_LOADED.size()) : said;
    }

    // File > Open of the file saved after the failed load, in a new session: no box, no register
    // changes.
    void expectSavedAfterChangesNothing(SimulatedPlatform& platform)
    {
        m_boxes.clear();
        std::unique_ptr<AppController> app = start(platform);
        ASSERT_TRUE(app);
        const RegisterSnapshot before(platform.machine());
        std::swap(m_file, m_savedAfter);
        app->onLoadConfig();
        std::swap(m_file, m_savedAfter);
        EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
        EXPECT_EQ(before.describeDifferencesTo(RegisterSnapshot(platform.machine())), "");
    }

    // Where a configuration is saved (File > Save As) after the failed load; none when empty.
    QString m_savedAfter;
    std::vector<std::string> m_boxes;
};

// A file whose C001_0065 (VID) differs from what every CPU's register holds, opened while that
// register of the second CPU refuses writes: the load fails, the box names the register and
// the CPU, and every CPU's register is as before, also the first CPU's, which the load had
// written. A configuration saved next holds the registers as they are: opened in a new session,
// it changes none.
TEST_F(FailedLoadPutBack, APStateRegisterWriteThatFailsFailsTheLoadAndPutsBackTheOthers)
{
    for (const char* preset : {"vesk", "taly", "sorn", "pirk", "pirk2", "cadi", "mure"}) {
        SimulatedPlatform platform(preset);
        sim::Machine& machine = platform.machine();
        saveFile(platform);
        for (int cpu = 0; cpu < machine.cpuCount(); ++cpu)
            machine.pokeMsr(cpu, C001_0065, machine.peekMsr(cpu, C001_0065) ^ LOWEST_VID_BIT);
        const CPU* second = platform.topology().cpus().at(1);
        const std::string failed =
            "Writing MSR C0010065 of CPU " + std::to_string(second->apicId) + " failed. " + ALL_PUT_BACK;
        for (bool commandLine : {false, true}) {
            SCOPED_TRACE(std::string(preset) + (commandLine ? ", -load" : ", File > Open"));
            const sim::Fault fault =
                sim::Fault::msr(C001_0065, sim::Access::Write, second->processorIndex, sim::Fault::Always);
            m_savedAfter = commandLine ? QString() : m_dir.filePath("after.vnx");
            EXPECT_EQ(expectFailedAndPutBack(platform, fault, commandLine), failed);
        }
        SCOPED_TRACE(std::string(preset) + ", the file saved after the failed File > Open");
        expectSavedAfterChangesNothing(platform);
    }
}

// A file saved as the machine started, opened after some fields its pages write changed, while
// the last page's write of a node's D18F3xD8 fails: the boost, NB and transition writes made
// before (and after) it are put back, and the box says so.
TEST_F(FailedLoadPutBack, ALoadThatFailsAfterWritingPutsBackWhatItWrote)
{
    struct Case
    {
        const char* preset;
        int faultNode;
        std::vector<NodeField> changed;
    };
    const std::vector<Case> cases = {
        {"cadi-2node", 1, {{0, F3, D18F3xD8, 1u << 4}}},
        {"vesk-2node", 3, {{0, F3, D18F3xA0, 1u << 11}, {2, F3, D18F3xD8, 1u << 4}}},
        {"sorn", 0, {{0, F4, D18F4x1AC, 1u << 28}}},
        {"pirk", 0, {{0, F4, D18F4x1AC, 1u << 28}}},
    };
    for (const Case& c : cases) {
        SimulatedPlatform platform(c.preset);
        sim::Machine& machine = platform.machine();
        saveFile(platform);
        for (const NodeField& field : c.changed)
            machine.pokeNode(field.node, field.function, field.offset,
                             machine.peekNode(field.node, field.function, field.offset) ^ field.lowestBit);
        const std::string failed =
            "The transition settings could not be written to the hardware: ";
        for (bool commandLine : {false, true}) {
            SCOPED_TRACE(std::string(c.preset) + (commandLine ? ", -load" : ", File > Open"));
            const sim::Fault fault = sim::Fault::pci(c.faultNode, F3, D18F3xD8, sim::Access::Write);
            const std::string said = expectFailedAndPutBack(platform, fault, commandLine);
            EXPECT_EQ(said.rfind(failed, 0), 0u) << said;
            EXPECT_NE(said.find(" of node " + std::to_string(c.faultNode)), std::string::npos) << said;
            EXPECT_EQ(said.size() - said.rfind(ALL_PUT_BACK), ALL_PUT_BACK.size()) << said;
        }
    }
}

// A put-back that fails too: the box names the register that keeps what the load wrote.
TEST_F(FailedLoadPutBack, ARegisterThatCannotBePutBackIsNamed)
{
    SimulatedPlatform platform("cadi-2node");
    sim::Machine& machine = platform.machine();
    saveFile(platform);
    const uint32_t d8 = machine.peekNode(0, F3, D18F3xD8);
    machine.pokeNode(0, F3, D18F3xD8, d8 ^ (1u << 4));
    m_boxes.clear();
    std::unique_ptr<AppController> app = start(platform);
    ASSERT_TRUE(app);
    // Node 0's register takes the load's write, then refuses every later one.
    machine.addFault(sim::Fault::pci(0, F3, D18F3xD8, sim::Access::Write, sim::Fault::AfterN, 1));
    machine.addFault(sim::Fault::pci(1, F3, D18F3xD8, sim::Access::Write));
    app->onLoadConfig();
    machine.clearFaults();
    ASSERT_EQ(m_boxes.size(), 1u);
    const std::string stays = "These registers could not be put back and keep what the load wrote: D18F3xD8 of node 0.";
    EXPECT_EQ(m_boxes.front().size() - m_boxes.front().rfind(stays), stays.size()) << m_boxes.front();
    EXPECT_EQ(machine.peekNode(0, F3, D18F3xD8), d8);
    EXPECT_TRUE(app->configurationFileName().isNull());
}
} // namespace
