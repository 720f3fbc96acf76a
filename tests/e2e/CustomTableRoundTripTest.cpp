// A P-state table saved by the program comes back onto the registers it was saved from: the
// table is edited and saved in one session, the configuration saved with File > Save As, and
// File > Open of that file in a later session leaves every P-state register (C001_0064..6B of
// every CPU) and PstateMaxVal (D18F3xDC[10:8] of every node) as the first session had them.
// The transition timings saved with it are in force from the load on, as the page shows them.

#include "app/CommandlineError.h"
#include "highlevel/ui/editors/PStateConfigController.h"
#include "highlevel/ui/mainwindow/AppController.h"
#include "highlevel/ui/mainwindow/CPUTreeSelector.h"
#include "highlevel/ui/mainwindow/CoreController.h"
#include "highlevel/ui/mainwindow/PStateButton.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/mainwindow/RunControl.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/ToolsInterface.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "tests/support/RegisterSnapshot.h"
#include "tests/support/SimulatedPlatform.h"
#include "tests/support/WindowSessionTest.h"
#include "tests/transition/CapturedLog.h"
#include "transition/SystemTransitioner.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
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
constexpr uint32_t CPUID_FN0000_0001 = 0x00000001u;
// IddValue and IddDiv (bits 41:32).
constexpr uint64_t IDD_FIELDS = 0x3FFull << 32;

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

// "CPU c C001_006n: was -> now" (hexadecimal) for each P-state register of pstateRegisters that
// differs, "node n PstateMaxVal: was -> now" for each PstateMaxVal.
std::string registerDifferences(int cpus, const std::vector<uint64_t>& was, const std::vector<uint64_t>& now)
{
    std::string text;
    const std::size_t msrs = static_cast<std::size_t>(cpus * PSTATE_REGISTERS);
    for (std::size_t i = 0; i < std::max(was.size(), now.size()); ++i) {
        if (i < was.size() && i < now.size() && was[i] == now[i])
            continue;
        char line[96];
        const unsigned long long before = i < was.size() ? was[i] : 0;
        const unsigned long long after = i < now.size() ? now[i] : 0;
        if (i < msrs)
            std::snprintf(line, sizeof line, "CPU %zu C001_006%X: %llX -> %llX\n", i / PSTATE_REGISTERS,
                          static_cast<unsigned>(4 + i % PSTATE_REGISTERS), before, after);
        else
            std::snprintf(line, sizeof line, "node %zu PstateMaxVal: %llX -> %llX\n", i - msrs, before, after);
        text += line;
    }
    return text;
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

// The preset with the processors of these operating-system numbers refusing CPUID function 1:
// the program cannot identify them and leaves them out of its run.
sim::Profile withProcessorsLeftOut(const char* preset, const std::vector<int>& cpus)
{
    sim::Profile profile = sim::Profile::preset(preset);
    for (int cpu : cpus) {
        sim::FaultProfile refusal;
        refusal.kind = sim::FaultProfile::Cpuid;
        refusal.reg = CPUID_FN0000_0001;
        refusal.cpu = cpu;
        profile.faults.push_back(refusal);
    }
    return profile;
}

// Each P-state table of the run under the operating-system number of its CPU, every P-state as
// "hardware index:FID/VID/enabled".
std::map<int, std::vector<std::string>> tablesByProcessor(AppController& app)
{
    std::map<int, std::vector<std::string>> tables;
    const CorePStateTable::CorePStateTableList* list = app.tableController()->systemTransitioner()->corePStateTables();
    if (!list)
        return tables;
    for (const CorePStateTable* table : *list) {
        if (!table->cpu())
            continue;
        std::vector<std::string>& pstates = tables[table->cpu()->processorIndex];
        for (const CorePState* pstate : table->pstates)
            pstates.push_back(std::to_string(pstate->hardwareIndex()) + ":" + std::to_string(pstate->fid()) + "/"
                              + std::to_string(pstate->vid()) + "/" + (pstate->isEnabled() ? "1" : "0"));
    }
    return tables;
}

// What the saved file stores for the P-state of custom table t that names hardware index
// `index`: each child as "tag=text", in file order; empty when no P-state names it.
std::vector<std::string> storedPStateOn(const QString& file, int t, int index)
{
    std::vector<std::string> children;
    QFile in(file);
    QDomDocument document;
    if (!in.open(QIODevice::ReadOnly) || !document.setContent(&in))
        return children;
    QDomElement table = document.documentElement().firstChildElement("cpuSettings").firstChildElement("pstateTable");
    for (int i = 0; i < t; ++i)
        table = table.nextSiblingElement("pstateTable");
    for (QDomElement pstate = table.firstChildElement("pstate"); !pstate.isNull();
         pstate = pstate.nextSiblingElement("pstate")) {
        if (pstate.firstChildElement("HwIndex").text() != QString::number(index))
            continue;
        for (QDomElement child = pstate.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            children.push_back((child.tagName() + "=" + child.text()).toStdString());
    }
    return children;
}

class CustomTableRoundTrip : public WindowSessionTest
{
protected:
    CustomTableRoundTrip() { m_file = m_dir.filePath("saved.vnx"); }

    void recordBox(const QString& box) override { m_boxes.push_back(box.toStdString()); }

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

    // The saved file by -load or by File > Open, after which it is the current file.
    void openSaved(AppController& app, bool commandLine)
    {
        if (commandLine) {
            app.startWith({"vantrel", "-load", m_file});
            return;
        }
        app.onLoadConfig();
        EXPECT_EQ(app.configurationFileName(), m_file);
    }

    // In a new start on the machine as it was at power-on, the saved file by File > Open and by
    // -load: every P-state register and PstateMaxVal as expected (pstateRegisters), no box.
    void expectOpenedAs(const char* preset, const RegisterState& powerOn, const std::vector<uint64_t>& expected)
    {
        for (const bool commandLine : {false, true}) {
            SCOPED_TRACE(commandLine ? "-load" : "File > Open");
            m_boxes.clear();
            SimulatedPlatform platform(preset);
            putRegisterState(platform.machine(), powerOn);
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            openSaved(*app, commandLine);
            EXPECT_EQ(registerDifferences(platform.machine().cpuCount(), expected, pstateRegisters(platform.machine())),
                      "");
            EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
        }
    }

    // Add New State at the insert point (-1: "Bottom"), the new row ticked; nothing saved.
    static void addTicked(AppController& app, int insertAt)
    {
        QWidget* view = shownView(app);
        ASSERT_TRUE(view);
        QComboBox* insertPoint = view->findChild<QComboBox*>("m_insertPoint");
        QTableWidget* grid = view->findChild<QTableWidget*>("m_pstateTable");
        const int row = insertAt < 0 ? grid->rowCount() : insertAt;
        insertPoint->setCurrentIndex(insertAt < 0 ? insertPoint->count() - 1 : insertAt);
        view->findChild<QPushButton*>("m_add")->click();
        qobject_cast<QCheckBox*>(grid->cellWidget(row, 0))->setChecked(true);
    }

    // Delete Selected on one row of the shown view; nothing saved.
    static void deleteRow(AppController& app, int row)
    {
        QWidget* view = shownView(app);
        ASSERT_TRUE(view);
        view->findChild<QTableWidget*>("m_pstateTable")->selectRow(row);
        view->findChild<QPushButton*>("m_delete")->click();
    }

    // "Save CPUs" with every CPU ticked.
    static void saveCPUs(AppController& app)
    {
        ConfigController* dialog = app.tableController()->configController();
        dialog->findChild<CPUTreeSelector*>("m_cpuSelector")->checkAll();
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

    // Another VID for P0 in the shown view, as the user chooses it, then "Save CPUs" with every
    // CPU ticked; the code chosen.
    // A file saved by a session on a machine without faults, after a VID edit of P0.
    void saveFileOfAnEditOnAHealthyMachine(const char* preset, int vidColumn, const QString& file)
    {
        SimulatedPlatform healthy(preset);
        std::unique_ptr<AppController> app = start(healthy);
        ASSERT_TRUE(app);
        editP0VidAndSave(*app, vidColumn);
        m_file = file;
        app->onSaveConfigAs();
    }

    static unsigned editP0VidAndSave(AppController& app, int vidColumn)
    {
        const unsigned chosen = chooseAnotherP0Vid(app, vidColumn);
        ConfigController* dialog = app.tableController()->configController();
        dialog->findChild<CPUTreeSelector*>("m_cpuSelector")->checkAll();
        dialog->findChild<QPushButton*>("m_cpus_save")->click();
        return chosen;
    }

    // The CPU chosen in the tree, another VID for P0 in its view, then "Save CPUs" with that CPU
    // alone ticked.
    static void editP0VidOfAndSave(AppController& app, const CPU& cpu, int vidColumn)
    {
        ConfigController* dialog = app.tableController()->configController();
        CPUTreeSelector* tree = dialog->findChild<CPUTreeSelector*>("m_cpuSelector");
        tree->selectCPU(cpu);
        chooseAnotherP0Vid(app, vidColumn);
        tree->uncheckAll();
        tree->check(cpu);
        dialog->findChild<QPushButton*>("m_cpus_save")->click();
    }

    static unsigned chooseAnotherP0Vid(AppController& app, int vidColumn)
    {
        QTableWidget* grid = shownView(app)->findChild<QTableWidget*>("m_pstateTable");
        QComboBox* vid = qobject_cast<QComboBox*>(grid->cellWidget(0, vidColumn));
        const QString chosen = vid->itemText(vid->currentIndex() == 0 ? 1 : 0);
        emit vid->textActivated(chosen);
        return chosen.toUInt(nullptr, 16);
    }

    // The number of rows the view of each CPU shows, in topology order; CPU 0's view shown after.
    static std::vector<int> rowsPerCPU(AppController& app, SystemAccessor& accessor)
    {
        PStateConfigController* page = app.tableController()->configController()->findChild<PStateConfigController*>();
        std::vector<int> rows;
        for (const CPU* cpu : accessor.topology()->cpus()) {
            page->onCPUSelected(cpu);
            rows.push_back(shownView(app)->findChild<QTableWidget*>("m_pstateTable")->rowCount());
        }
        page->onCPUSelected(accessor.topology()->cpus().front());
        return rows;
    }

    // The run without the processors leftOut: the last CPU's P0 VID edited and saved for it alone,
    // then File > Save As, with the tables as saved or, fromMSRs, after Tools > Load PStates
    // From > MSRs. A new start on the machine with every processor answering, File > Open and
    // -load: every P-state register and PstateMaxVal as at Save As (the left-out processors' as
    // they were), and every CPU's table as the saving run held it.
    void expectTablesStayWithTheirCPUs(const char* preset, const std::vector<int>& leftOut, int vidColumn,
                                       bool fromMSRs)
    {
        m_boxes.clear();
        std::vector<uint64_t> saved;
        std::map<int, std::vector<std::string>> savedTables;
        {
            SimulatedPlatform faulty(withProcessorsLeftOut(preset, leftOut));
            ASSERT_EQ(faulty.topology().cpus().size() + leftOut.size(),
                      static_cast<std::size_t>(faulty.machine().cpuCount()));
            std::unique_ptr<AppController> app = start(faulty);
            ASSERT_TRUE(app);
            app->findChild<QAction*>("m_action_restoreRegisters")->setChecked(false);
            editP0VidOfAndSave(*app, *faulty.topology().cpus().back(), vidColumn);
            if (fromMSRs)
                app->onLoadMSRs();
            saved = pstateRegisters(faulty.machine());
            savedTables = tablesByProcessor(*app);
            app->onSaveConfigAs();
        }
        ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
        for (bool commandLine : {false, true}) {
            SCOPED_TRACE(commandLine ? "-load" : "File > Open");
            SimulatedPlatform healthy(preset);
            std::unique_ptr<AppController> app = start(healthy);
            ASSERT_TRUE(app);
            std::map<int, std::vector<std::string>> expectedTables = tablesByProcessor(*app);
            for (const auto& table : savedTables)
                expectedTables[table.first] = table.second;
            if (commandLine) {
                try {
                    app->startWith({"vantrel", "-load", m_file});
                } catch (const CommandlineError& e) {
                    m_boxes.push_back(e.what());
                }
            } else {
                app->onLoadConfig();
                EXPECT_EQ(app->configurationFileName(), m_file);
            }
            EXPECT_EQ(pstateRegisters(healthy.machine()), saved);
            EXPECT_EQ(tablesByProcessor(*app), expectedTables);
            EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
            m_boxes.clear();
        }
    }

    // File > Open or -load of m_file, refused: the configuration error box (-load: the command
    // line's error) with the reason why (any reason when empty), no register written, the tables
    // as they were, and the file not current.
    void expectRefused(AppController& app, sim::Machine& machine, bool commandLine, const std::string& why)
    {
        const std::string refused = "Configuration Error: Configuration file could not be loaded. ";
        const RegisterState before = registerState(machine);
        const std::map<int, std::vector<std::string>> tablesBefore = tablesByProcessor(app);
        machine.clearTrace();
        m_boxes.clear();
        std::string said;
        if (commandLine) {
            try {
                app.startWith({"vantrel", "-load", m_file});
            } catch (const CommandlineError& e) {
                said = e.what();
            }
            EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
        } else {
            app.onLoadConfig();
            EXPECT_EQ(m_boxes.size(), 1u);
            said = m_boxes.empty() ? std::string() : m_boxes.front();
        }
        const std::string header =
            commandLine ? "Could not load configuration file: " + m_file.toStdString() + "\n" : std::string();
        EXPECT_EQ(said.rfind(header + refused, 0), 0u) << said;
        if (!why.empty()) {
            EXPECT_EQ(said, header + refused + why);
        }
        for (const sim::TraceEntry& entry : machine.trace())
            EXPECT_FALSE(entry.write) << "register " << std::hex << entry.reg << " written";
        EXPECT_EQ(registerState(machine).msrs, before.msrs);
        EXPECT_EQ(registerState(machine).nodes, before.nodes);
        EXPECT_EQ(tablesByProcessor(app), tablesBefore);
        EXPECT_TRUE(app.configurationFileName().isNull());
        m_boxes.clear();
    }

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

// Gives every P-state register of every CPU currents of its own (and, on Vesk, every other one
// NbDID 1), so that a row that moves to another register shows whether its fields moved with it.
void currentsOfTheirOwn(sim::Machine& machine, bool nbDid)
{
    constexpr unsigned IDDVALUE_SHIFT = 32;
    constexpr unsigned IDDDIV_SHIFT = 40;
    constexpr uint64_t VESK_NBDID = 1ull << 22;
    for (int cpu = 0; cpu < machine.cpuCount(); ++cpu)
        for (int n = 0; n < PSTATE_REGISTERS; ++n) {
            uint64_t value = machine.peekMsr(cpu, C001_0064 + n) & ~IDD_FIELDS;
            value |= uint64_t(0x21u + 0x13u * static_cast<unsigned>(n)) << IDDVALUE_SHIFT;
            value |= uint64_t(n % 3) << IDDDIV_SHIFT;
            if (nbDid)
                value = (n % 2) ? value | VESK_NBDID : value & ~VESK_NBDID;
            machine.pokeMsr(cpu, C001_0064 + n, value);
        }
}

// A row added at the top, in the middle or at the bottom moves the rows below it to the next
// registers, each with every field its register held (the currents, Vesk's NbDID), and the new
// row holds none. Save CPUs, then (but on Taly) Load PStates From > MSRs, File > Save As; the
// program started on the machine as it was at power-on, File > Open or -load: every P-state
// register of every CPU holds, all 64 bits, what it held at Save As.
TEST_F(CustomTableRoundTrip, RowsMovedByAddComeBackWithEveryFieldOfTheirRegisters)
{
    struct Case { const char* preset; int disabled; };
    const Case cases[] = {{"vesk-gfx", -1}, {"vesk", 4}, {"cadi", -1}, {"cadi-2node", -1}, {"cadi-acpi-capped", -1},
                          {"sorn", -1}, {"sorn-acpi-capped", -1}, {"pirk", -1}, {"pirk2", -1}, {"mure", 7},
                          {"taly", -1}, {"taly-fmax", -1}};
    enum Insert { Top, Middle, Bottom };
    const char* const INSERTS[] = {"Add at the top", "Add in the middle", "Add at the bottom"};
    for (const Case& c : cases)
        for (const Insert insert : {Top, Middle, Bottom})
            for (const bool reread : {false, true}) {
                // Taly keeps no register snapshot: what a file holds after an MSR read there is
                // another matter than the fields a row takes along.
                if (reread && QString(c.preset).startsWith("taly"))
                    continue;
                const std::string trace = std::string(c.preset) + ", " + INSERTS[insert] + (reread ? ", MSRs read" : "");
                SCOPED_TRACE(trace);
                std::vector<uint64_t> saved;
                RegisterState powerOn;
                {
                    m_boxes.clear();
                    SimulatedPlatform platform(c.preset);
                    sim::Machine& machine = platform.machine();
                    currentsOfTheirOwn(machine, QString(c.preset).startsWith("vesk"));
                    for (int cpu = 0; c.disabled >= 0 && cpu < machine.cpuCount(); ++cpu)
                        machine.pokeMsr(cpu, C001_0064 + c.disabled,
                                        machine.peekMsr(cpu, C001_0064 + c.disabled) & ~PSTATE_ENABLE);
                    powerOn = registerState(machine);
                    std::unique_ptr<AppController> app = start(platform);
                    ASSERT_TRUE(app);
                    const int rows = shownView(*app)->findChild<QTableWidget*>("m_pstateTable")->rowCount();
                    addTickAndSave(*app, insert == Top ? 0 : insert == Middle ? rows / 2 : -1);
                    if (reread)
                        app->findChild<QAction*>("m_action_loadMSRs")->trigger();
                    ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
                    saved = pstateRegisters(machine);
                    app->onSaveConfigAs();
                }
                expectOpenedAs(c.preset, powerOn, saved);
            }
}

// PstateMaxVal of every node, in node order.
std::vector<uint64_t> pstateMaxVals(sim::Machine& machine)
{
    std::vector<uint64_t> fields;
    for (int node = 0; node < machine.nodeCount(); ++node)
        fields.push_back((machine.peekNode(node, F3, D18F3xDC) >> PSTATEMAXVAL_SHIFT) & PSTATEMAXVAL_MASK);
    return fields;
}

// The firmware capped PstateMaxVal one below its highest enabled P-state. That P-state stays
// capped wherever the rows move it: a row added above it (at the top, or at P1) moves it and
// the P-states before it one register down, and the field follows them one register down; a
// row added below it is the user's and the field rises to it; a deleted row, or a row added,
// saved and deleted again, leaves the field as it was. Then File > Save As; a new start on the
// machine as it was at power-on, File > Open or -load: every P-state register and PstateMaxVal
// as at Save As.
TEST_F(CustomTableRoundTrip, AFirmwareCappedPStateStaysCappedWhereverItsRowMoves)
{
    enum Edit { AddTop, AddP1, AddBottom, DeleteP0, AddBottomSaveDelete };
    const char* const EDITS[] = {"Add at the top", "Add at P1", "Add at the bottom", "Delete P0",
                                 "Add at the bottom, Save, Delete it"};
    // Only these have a register free for Add.
    const std::set<std::string> freeRegister = {"sorn-acpi-capped", "pirk-acpi-capped", "cadi-acpi-capped",
                                                "taly-fmax-capped"};
    for (const char* preset : {"sorn-acpi-capped", "pirk-acpi-capped", "cadi-acpi-capped", "taly-fmax-capped",
                               "vesk-acpi-capped", "mure-acpi-capped"})
        for (const Edit edit : {AddTop, AddP1, AddBottom, DeleteP0, AddBottomSaveDelete}) {
            if (edit != DeleteP0 && !freeRegister.count(preset))
                continue;
            SCOPED_TRACE(std::string(preset) + ", " + EDITS[edit]);
            m_boxes.clear();
            std::vector<uint64_t> saved;
            RegisterState powerOn;
            {
                SimulatedPlatform platform(preset);
                sim::Machine& machine = platform.machine();
                powerOn = registerState(machine);
                const std::vector<uint64_t> atStart = pstateMaxVals(machine);
                std::unique_ptr<AppController> app = start(platform);
                ASSERT_TRUE(app);
                std::vector<uint64_t> expected = atStart;
                if (edit == AddTop || edit == AddP1) {
                    addTicked(*app, edit == AddTop ? 0 : 1);
                    for (uint64_t& field : expected)
                        ++field;
                } else if (edit == DeleteP0) {
                    deleteRow(*app, 0);
                } else {
                    addTicked(*app, -1);
                }
                saveCPUs(*app);
                if (edit == AddBottom || edit == AddBottomSaveDelete) {
                    const CorePStateTable* shown = app->tableController()->systemTransitioner()->corePStateTables()->front();
                    if (edit == AddBottom)
                        expected.assign(expected.size(), static_cast<uint64_t>(shown->pstates.back()->hardwareIndex()));
                    else
                        deleteLastAndSave(*app);
                }
                EXPECT_EQ(pstateMaxVals(machine), expected);
                ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
                saved = pstateRegisters(machine);
                app->onSaveConfigAs();
            }
            expectOpenedAs(preset, powerOn, saved);
        }
}

// Rows added and deleted and saved (an Add at the top where a register is free, then rows 3 and
// 1 deleted), then Tools > Load PStates From a source the window offers: a load that writes
// its table (the fused values) or puts the firmware's back leaves every P-state register its
// table does not hold as it was at power-on, and PstateMaxVal with them. Then Load PStates From
// > MSRs, Save CPUs, File > Save As; a new start on the machine as it was at power-on, File >
// Open or -load: every P-state register and PstateMaxVal as at Save As.
TEST_F(CustomTableRoundTrip, ATableLoadLeavesNothingBeyondItsTable)
{
    // The window of a Taly machine with the FMax workaround hides the load from the MSRs.
    struct Case { const char* preset; bool add; std::vector<std::string> sources; bool msrs; };
    const std::vector<Case> cases = {{"vesk-gfx", true, {"fused", "msr"}, true},
                                     {"vesk-gfx-2node", true, {"fused", "msr"}, true},
                                     {"taly", true, {"fused", "msr"}, true},
                                     {"taly-fmax", true, {"pss", "xpss"}, false},
                                     {"vesk-acpi", false, {"fused", "pss", "xpss", "msr"}, true}};
    for (const Case& c : cases)
        for (const std::string& source : c.sources) {
            SCOPED_TRACE(std::string(c.preset) + ", Load PStates From " + source);
            m_boxes.clear();
            std::vector<uint64_t> saved;
            RegisterState powerOn;
            {
                SimulatedPlatform platform(c.preset);
                sim::Machine& machine = platform.machine();
                powerOn = registerState(machine);
                std::unique_ptr<AppController> app = start(platform);
                ASSERT_TRUE(app);
                if (c.add)
                    addTicked(*app, 0);
                deleteRow(*app, 3);
                deleteRow(*app, 1);
                saveCPUs(*app);
                ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
                if (source == "fused")
                    app->onLoadFused();
                else if (source == "pss")
                    app->onLoadPSS();
                else if (source == "xpss")
                    app->onLoadXPSS();
                else
                    app->onLoadMSRs();
                ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
                if (source != "msr") {
                    // The machine's own table: nothing beyond it differs from power-on.
                    for (const CorePStateTable* table : *app->tableController()->systemTransitioner()->corePStateTables()) {
                        std::set<int> held;
                        for (const CorePState* pstate : table->pstates)
                            held.insert(pstate->hardwareIndex());
                        const int cpu = table->cpu()->processorIndex;
                        for (int n = 0; n < PSTATE_REGISTERS; ++n)
                            if (!held.count(n))
                                EXPECT_EQ(machine.peekMsr(cpu, C001_0064 + n),
                                          powerOn.msrs[static_cast<std::size_t>(cpu * PSTATE_REGISTERS + n)])
                                    << "CPU " << cpu << " register " << n;
                    }
                    for (int node = 0; node < machine.nodeCount(); ++node)
                        EXPECT_EQ(machine.peekNode(node, F3, D18F3xDC), powerOn.nodes[static_cast<std::size_t>(node)])
                            << "node " << node;
                }
                if (c.msrs)
                    app->onLoadMSRs();
                saveCPUs(*app);
                ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
                saved = pstateRegisters(machine);
                app->onSaveConfigAs();
            }
            expectOpenedAs(c.preset, powerOn, saved);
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

// Taly: a configuration saved while power measurement mode was on, opened by File > Open or
// -load on a machine fresh from power-on, brings the mode's registers back whole: no P-state
// lands on another's register, and the copy of P0 on register 4 keeps P0's currents.
TEST_F(CustomTableRoundTrip, TalyPowerMeasurementConfigurationOpensWithoutRotating)
{
    std::vector<uint64_t> measuring;
    {
        SimulatedPlatform platform("taly-fmax");
        std::unique_ptr<AppController> app = start(platform);
        ASSERT_TRUE(app);
        app->findChild<QAction*>("m_action_powerMeasurementMode")->setChecked(true);
        measuring = pstateRegisters(platform.machine());
        app->onSaveConfigAs();
    }
    for (const bool commandLine : {false, true}) {
        SCOPED_TRACE(commandLine ? "-load" : "File > Open");
        SimulatedPlatform platform("taly-fmax");
        std::unique_ptr<AppController> app = start(platform);
        ASSERT_TRUE(app);
        openSaved(*app, commandLine);
        EXPECT_TRUE(app->findChild<QAction*>("m_action_powerMeasurementMode")->isChecked());
        EXPECT_EQ(registerDifferences(platform.machine().cpuCount(), measuring, pstateRegisters(platform.machine())),
                  "");
        EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
    }
}

// Register 2 of CPU 0 could not be read as the program started (then read again, or never): a VID
// edit of P0, Save CPUs, File > Save As. The program started again on the machine as it was
// before, where that register reads (or still does not), File > Open, then another VID edit of
// P0 and Save CPUs. After each step every CPU's P0 holds the VID the user chose and every other
// register is as it was: the file keeps the place of the register it could not read, marked
// unread, and its load leaves that register as it is on every CPU.
TEST_F(CustomTableRoundTrip, RegisterUnreadAtSaveStaysAsItIsThroughTheFile)
{
    constexpr int UNREAD = 2;
    constexpr unsigned VID_SHIFT = 9;
    struct Case { const char* preset; int vidColumn; uint64_t vidMask; };
    for (const Case& c : {Case{"vesk", 3, 0x7F}, Case{"sorn", 3, 0x7F}, Case{"cadi", 1, 0x7F}, Case{"taly", 3, 0x7F},
                          Case{"pirk", 3, 0x7F}, Case{"mure", 1, 0xFF}})
        for (bool lasting : {false, true})
            for (bool readsAtOpen : {true, false}) {
                SCOPED_TRACE(std::string(c.preset) + (lasting ? ", unread throughout" : ", unread at start-up")
                             + (readsAtOpen ? ", reads at Open" : ", unread at Open"));
                m_boxes.clear();
                SimulatedPlatform platform(c.preset);
                sim::Machine& machine = platform.machine();
                const RegisterState original = registerState(machine);
                const auto withP0Vid = [&](unsigned vid) {
                    RegisterState state = original;
                    for (int cpu = 0; cpu < machine.cpuCount(); ++cpu) {
                        uint64_t& p0 = state.msrs[static_cast<std::size_t>(cpu * PSTATE_REGISTERS)];
                        p0 = (p0 & ~(c.vidMask << VID_SHIFT)) | (uint64_t(vid) << VID_SHIFT);
                    }
                    return state;
                };
                // Every reader at start-up fails, the register backup as well as the tables.
                machine.addFault(sim::Fault::msr(C001_0064 + UNREAD, sim::Access::Read, 0));
                unsigned chosen = 0;
                {
                    std::unique_ptr<AppController> app = start(platform);
                    ASSERT_TRUE(app);
                    if (!lasting)
                        machine.clearFaults();
                    app->findChild<QAction*>("m_action_restoreRegisters")->setChecked(false);
                    const std::vector<int> rows = rowsPerCPU(*app, platform.accessor());
                    ASSERT_EQ(rows[0] + 1, rows[1]);
                    chosen = editP0VidAndSave(*app, c.vidColumn);
                    const RegisterState saved = registerState(machine);
                    EXPECT_EQ(saved.msrs, withP0Vid(chosen).msrs);
                    EXPECT_EQ(saved.nodes, original.nodes);
                    app->onSaveConfigAs();
                }
                // The place of the register is kept, marked unread, with none of its fields.
                EXPECT_EQ(storedPStateOn(m_file, 0, UNREAD), (std::vector<std::string>{"HwIndex=2", "Unread=1"}));
                machine.clearFaults();
                putRegisterState(machine, original);
                if (!readsAtOpen)
                    machine.addFault(sim::Fault::msr(C001_0064 + UNREAD, sim::Access::Read, 0));
                std::unique_ptr<AppController> app = start(platform);
                ASSERT_TRUE(app);
                app->onLoadConfig();
                EXPECT_EQ(app->configurationFileName(), m_file);
                RegisterState opened = registerState(machine);
                EXPECT_EQ(opened.msrs, withP0Vid(chosen).msrs);
                EXPECT_EQ(opened.nodes, original.nodes);
                const unsigned again = editP0VidAndSave(*app, c.vidColumn);
                opened = registerState(machine);
                EXPECT_EQ(opened.msrs, withP0Vid(again).msrs);
                EXPECT_EQ(opened.nodes, original.nodes);
                EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
            }
}

// Each stored custom table of a saved file (cpuSettings/pstateTable; under root, the register
// snapshot's with "System"), changed by edit with its position; the file written back.
void editStoredTables(const QString& file, const std::function<void(QDomElement&, int)>& edit,
                      const char* root = "cpuSettings")
{
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(&in));
    in.close();
    const QDomElement settings = document.documentElement().firstChildElement(root);
    int t = 0;
    for (QDomElement table = settings.firstChildElement("pstateTable"); !table.isNull();
         table = table.nextSiblingElement("pstateTable"), ++t)
        edit(table, t);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(document.toByteArray(1));
}

// The HwIndex keys of the stored custom tables of a saved file, changed by edit (each key
// element, the P-state's position and the table's); the file written back.
void editStoredIndexes(const QString& file, const std::function<void(QDomElement&, int, int)>& edit)
{
    editStoredTables(file, [&edit](QDomElement& table, int t) {
        int p = 0;
        for (QDomElement pstate = table.firstChildElement("pstate"); !pstate.isNull();
             pstate = pstate.nextSiblingElement("pstate"), ++p) {
            QDomElement index = pstate.firstChildElement("HwIndex");
            if (!index.isNull())
                edit(index, p, t);
        }
    });
}

void setText(QDomElement& element, const QString& text)
{
    while (!element.firstChild().isNull())
        element.removeChild(element.firstChild());
    if (!text.isEmpty())
        element.appendChild(element.ownerDocument().createTextNode(text));
}

// The apicId keys of the stored custom tables of a saved file, changed by edit (each key element
// and its table's position); the file written back.
void editStoredTableCPUs(const QString& file, const std::function<void(QDomElement&, int)>& edit)
{
    editStoredTables(file, [&edit](QDomElement& table, int t) {
        QDomElement cpu = table.firstChildElement("apicId");
        if (!cpu.isNull())
            edit(cpu, t);
    });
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
    // A refusal for the indexes names the table and why.
    const std::string refusedTable = "Configuration Error: Configuration file could not be loaded. CPU 0 "
                                     "(cpuSettings/pstateTable[0]): ";
    const std::string beyond = refusedTable + "a hardware index (HwIndex) names no P-state register.";
    const std::string missing = refusedTable + "a P-state has no hardware index (HwIndex) while others have one.";
    const std::string descending = refusedTable + "the hardware indexes (HwIndex) do not ascend.";
    const std::string shared =
        "Cannot load PStates: Two PStates of the configuration use one PState register; nothing was loaded.";
    using Edit = std::function<void(QDomElement&, int, int)>;
    struct Case { const char* name; Edit edit; bool refused; std::string box; };
    const auto registersOf = [](const std::string& preset) { return preset == "vesk" ? 5 : 8; };
    for (const char* preset : {"vesk", "taly", "sorn", "cadi", "mure"}) {
        const QString count = QString::number(registersOf(preset));
        const std::vector<Case> cases = {
            {"register count", [&](QDomElement& e, int p, int) { if (p == 1) setText(e, count); }, true, beyond},
            {"255", [](QDomElement& e, int p, int) { if (p == 1) setText(e, "255"); }, true, beyond},
            // Ascending all the same: only the range check refuses these.
            {"last at register count", [&](QDomElement& e, int, int) { if (isLast(e)) setText(e, count); }, true,
             beyond},
            {"last at 255", [](QDomElement& e, int, int) { if (isLast(e)) setText(e, "255"); }, true, beyond},
            {"missing on one", [](QDomElement& e, int p, int) { if (p == 1) e.parentNode().removeChild(e); }, true,
             missing},
            {"empty", [](QDomElement& e, int p, int) { if (p == 1) setText(e, ""); }, true, missing},
            {"descending", [](QDomElement& e, int p, int) { if (p < 2) setText(e, QString::number(1 - p)); }, true,
             descending},
            {"duplicate", [](QDomElement& e, int p, int) { if (p == 1) setText(e, "0"); }, true, shared},
            {"not a number", [](QDomElement& e, int p, int) { if (p == 1) setText(e, "one"); }, true,
             incompatible + "\nKey HwIndex cannot take the value \"one\"."},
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

// The top-level switch of a saved file set to a value, added where the file lacks it.
void setSwitch(const QString& file, const QString& key, const QString& value)
{
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(&in));
    in.close();
    QDomElement root = document.documentElement();
    QDomElement element = root.firstChildElement(key);
    if (element.isNull())
        element = root.appendChild(document.createElement(key)).toElement();
    setText(element, value);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(document.toByteArray(1));
}

// -load of a saved file whose stored indexes descend is refused as File > Open refuses it,
// before anything takes the file: its box, the command line's error (no run), and not one
// register written, also of the power measurement mode the Taly file asks for.
TEST_F(CustomTableRoundTrip, ARefusedLoadFromTheCommandLineWritesNoRegister)
{
    const std::string descending = "Configuration Error: Configuration file could not be loaded. CPU 0 "
                                   "(cpuSettings/pstateTable[0]): the hardware indexes (HwIndex) do not ascend.";
    for (const char* preset : {"vesk", "taly", "taly-fmax", "sorn", "pirk", "cadi", "mure"}) {
        SCOPED_TRACE(preset);
        m_boxes.clear();
        SimulatedPlatform platform(preset);
        sim::Machine& machine = platform.machine();
        {
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            deleteLastAndSave(*app);
            app->onSaveConfigAs();
        }
        ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
        editStoredIndexes(m_file, [](QDomElement& e, int p, int) { if (p < 2) setText(e, QString::number(1 - p)); });
        if (QString(preset).startsWith("taly"))
            setSwitch(m_file, "powerMeasurementMode", "1");
        std::unique_ptr<AppController> app = start(platform);
        ASSERT_TRUE(app);
        const RegisterState before = registerState(machine);
        machine.clearTrace();
        std::string error;
        try {
            app->startWith({"vantrel", "-load", m_file, "-log", m_dir.filePath("Wanted.csv"), "-loop", "1", "-quit"});
        } catch (const CommandlineError& e) {
            error = e.what();
        }
        // The command line's error is the one box, and says what File > Open would.
        EXPECT_EQ(error, "Could not load configuration file: " + m_file.toStdString() + "\n" + descending);
        for (const sim::TraceEntry& entry : machine.trace())
            EXPECT_FALSE(entry.write) << "register " << std::hex << entry.reg << " written";
        EXPECT_EQ(registerState(machine).msrs, before.msrs);
        EXPECT_EQ(registerState(machine).nodes, before.nodes);
        EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
        if (QAction* mode = app->findChild<QAction*>("m_action_powerMeasurementMode")) {
            EXPECT_FALSE(mode->isChecked());
        }
        EXPECT_FALSE(app->tableController()->runControl().isRunning());
        EXPECT_TRUE(app->configurationFileName().isNull());
    }
}

// A custom table file saved on a machine of the family with fewer CPUs (vesk -> vesk-2node,
// cadi -> cadi-2node), by File > Open or -load: the CPUs the file holds take its tables, the
// others keep their registers, and each node's PstateMaxVal follows its tables as they stand
// (a node of only the file's CPUs takes the saved value, one with CPUs of its own keeps its
// highest enabled P-state). The opposite way, a file from the machine with more CPUs does not
// fit: refused, nothing written.
TEST_F(CustomTableRoundTrip, AFileFromAMachineWithOtherCPUsLoadsOnlyTheCPUsBothHave)
{
    // Keys for CPUs this machine lacks: the file is not read (File > Open's box, -load's error).
    const std::string otherSystem =
        "Configuration Error: Configuration file could not be loaded. Configuration file is from incompatible system or "
        "Vantrel version.";
    struct Case { const char* small; const char* big; int nodesFromFile; };
    for (const Case& c : {Case{"vesk", "vesk-2node", 0}, Case{"cadi", "cadi-2node", 1}}) {
        const QString smallFile = m_dir.filePath(QString(c.small) + ".vnx");
        const QString bigFile = m_dir.filePath(QString(c.big) + ".vnx");
        std::vector<uint64_t> saved;
        int smallCPUs = 0;
        for (const QString& file : {smallFile, bigFile}) {
            SimulatedPlatform platform(file == smallFile ? c.small : c.big);
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            deleteLastAndSave(*app);
            m_file = file;
            app->onSaveConfigAs();
            if (file == smallFile) {
                saved = pstateRegisters(platform.machine());
                smallCPUs = platform.machine().cpuCount();
            }
        }
        ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
        // The last way: the session saved its own tables for every CPU, then read them again
        // from the registers (put back as they were): the Save's stored tables of the CPUs the
        // file lacks must not come back.
        struct Path { const char* name; bool commandLine; bool earlierSave; };
        for (const Path& path : {Path{"File > Open", false, false}, Path{"-load", true, false},
                                 Path{"File > Open after a Save", false, true}}) {
            SCOPED_TRACE(std::string(c.small) + ", " + path.name);
            const bool commandLine = path.commandLine;
            {
                SimulatedPlatform platform(c.big);
                sim::Machine& machine = platform.machine();
                const std::vector<uint64_t> fresh = pstateRegisters(machine);
                std::vector<uint64_t> expected = fresh;
                const std::size_t smallRegisters = static_cast<std::size_t>(smallCPUs * PSTATE_REGISTERS);
                std::copy(saved.begin(), saved.begin() + smallRegisters, expected.begin());
                const std::size_t bigRegisters = static_cast<std::size_t>(machine.cpuCount() * PSTATE_REGISTERS);
                for (int node = 0; node < c.nodesFromFile; ++node)
                    expected[bigRegisters + node] = saved[smallRegisters + node];
                std::unique_ptr<AppController> app = start(platform);
                ASSERT_TRUE(app);
                if (path.earlierSave) {
                    const RegisterState atStart = registerState(machine);
                    deleteLastAndSave(*app);
                    putRegisterState(machine, atStart);
                    app->onLoadMSRs();
                }
                m_file = smallFile;
                if (commandLine)
                    app->startWith({"vantrel", "-load", smallFile});
                else
                    app->onLoadConfig();
                EXPECT_EQ(pstateRegisters(machine), expected);
                EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
            }
            if (path.earlierSave)
                continue;
            m_boxes.clear();
            SimulatedPlatform platform(c.small);
            sim::Machine& machine = platform.machine();
            const RegisterState before = registerState(machine);
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            m_file = bigFile;
            machine.clearTrace();
            std::string error;
            if (commandLine) {
                try {
                    app->startWith({"vantrel", "-load", bigFile});
                } catch (const CommandlineError& e) {
                    error = e.what();
                }
            } else {
                app->onLoadConfig();
            }
            for (const sim::TraceEntry& entry : machine.trace())
                EXPECT_FALSE(entry.write) << "register " << std::hex << entry.reg << " written";
            EXPECT_EQ(registerState(machine).msrs, before.msrs);
            EXPECT_EQ(registerState(machine).nodes, before.nodes);
            // One box, File > Open's or the command line's error, says that and why.
            const std::string said = commandLine ? error : (m_boxes.size() == 1 ? m_boxes.front() : std::string());
            const std::string header =
                commandLine ? "Could not load configuration file: " + bigFile.toStdString() + "\n" : std::string();
            EXPECT_EQ(said.rfind(header + otherSystem + "\n", 0), 0u) << said;
            EXPECT_EQ(m_boxes.size(), commandLine ? 0u : 1u);
            EXPECT_TRUE(app->configurationFileName().isNull());
            m_boxes.clear();
        }
    }
}

// --- Transition timings ------------------------------------------------------------------------

constexpr uint16_t D18F3xA0 = 0xA0;
constexpr uint16_t D18F3xD8 = 0xD8;
const int RUN_END_TIMEOUT_MS = 60000;

// A timing field of node 0 that the Transition page shows in a combo box whose item index is the
// field's value.
struct TimingField
{
    const char* box;
    uint16_t offset;
    unsigned lowBit;
    uint32_t mask;
};

std::vector<TimingField> timingFieldsOf(const std::string& preset)
{
    if (preset == "vesk")
        return {{"m_PllLockTime", D18F3xA0, 11, 7}, {"m_SlamVidMode", D18F3xA0, 29, 1},
                {"m_vsRampTime", D18F3xD8, 4, 7}, {"m_vsSlamTime", D18F3xD8, 0, 7}};
    if (preset == "taly")
        return {{"m_altVidSlamTime", D18F3xD8, 4, 7}, {"m_vsSlamTime", D18F3xD8, 0, 7}};
    if (preset == "brix")
        return {};
    return {{"m_vsRampSlamTime", D18F3xD8, 4, 7}};
}

// The Brix record the user chooses: "FID/VID changes on Port 80" ticked, "75 mV", a voltage
// stabilization time of 7 and a stop-grant count of 500; the relief time stays "80 us". Bits
// 31:11 of the FID/VID control word that carries it: relief 3, ramp offset 3, bit 27, the count
// as 500 / 200 = 2, maximum voltage step 0, stabilization 7.
constexpr int BRIX_RAMP_75_MV = 3;
constexpr int BRIX_STABILIZATION = 7;
constexpr int BRIX_STOP_GRANT = 500;
constexpr uint32_t BRIX_RECORD_BITS = 0xFFFFF800u;
constexpr uint32_t BRIX_CHOSEN_RECORD = 0xF8203800u;
constexpr int FIDVID_WORD_OFFSET = 4;

QWidget* transitionPage(AppController& app)
{
    return app.tableController()->configController()->findChild<QWidget*>("m_transitionSettingsFrame");
}

// Each timing box of the Transition page set to the item after the one it shows (the Brix
// record as above), as the user picks it, then "Save CPUs" with every CPU ticked; the values
// chosen, in field order.
std::vector<int> chooseTimingsAndSave(AppController& app, const std::vector<TimingField>& fields)
{
    QWidget* page = transitionPage(app);
    std::vector<int> chosen;
    for (const TimingField& field : fields) {
        QComboBox* box = page->findChild<QComboBox*>(field.box);
        const int index = (box->currentIndex() + 1) % box->count();
        box->setCurrentIndex(index);
        emit box->activated(index);
        chosen.push_back(index);
    }
    if (QCheckBox* port80 = page->findChild<QCheckBox*>("m_writeToPort80")) {
        port80->setChecked(true);
        QComboBox* ramp = page->findChild<QComboBox*>("m_rampVoltOffset");
        ramp->setCurrentIndex(BRIX_RAMP_75_MV);
        emit ramp->activated(BRIX_RAMP_75_MV);
        page->findChild<QSpinBox*>("m_voltStabilizationTime")->setValue(BRIX_STABILIZATION);
        page->findChild<QSpinBox*>("m_stopGrantTimeoutCount")->setValue(BRIX_STOP_GRANT);
    }
    ConfigController* dialog = app.tableController()->configController();
    dialog->findChild<CPUTreeSelector*>("m_cpuSelector")->checkAll();
    dialog->findChild<QPushButton*>("m_cpus_save")->click();
    return chosen;
}

std::vector<int> timingsHeld(sim::Machine& machine, const std::vector<TimingField>& fields)
{
    std::vector<int> values;
    for (const TimingField& field : fields)
        values.push_back(int((machine.peekNode(0, F3, field.offset) >> field.lowBit) & field.mask));
    return values;
}

std::vector<int> timingsShown(AppController& app, const std::vector<TimingField>& fields)
{
    std::vector<int> values;
    for (const TimingField& field : fields)
        values.push_back(transitionPage(app)->findChild<QComboBox*>(field.box)->currentIndex());
    return values;
}

// Whether the Brix page shows the record the user chose.
bool showsChosenBrixRecord(AppController& app)
{
    QWidget* page = transitionPage(app);
    return page->findChild<QCheckBox*>("m_writeToPort80")->isChecked()
        && page->findChild<QComboBox*>("m_rampVoltOffset")->currentIndex() == BRIX_RAMP_75_MV
        && page->findChild<QSpinBox*>("m_voltStabilizationTime")->value() == BRIX_STABILIZATION
        && page->findChild<QSpinBox*>("m_stopGrantTimeoutCount")->value() == BRIX_STOP_GRANT;
}

// The record bits of every FID/VID request the driver saw since its log was cleared.
std::vector<uint32_t> brixRequestRecords(sim::Machine& machine)
{
    std::vector<uint32_t> records;
    for (const sim::DriverRequest& request : machine.requests()) {
        if (request.code != ToolsInterface::IOCTL_CHANGE_BRIX_FIDVID)
            continue;
        uint32_t word = 0;
        std::memcpy(&word, request.in.constData() + FIDVID_WORD_OFFSET, sizeof word);
        records.push_back(word & BRIX_RECORD_BITS);
    }
    return records;
}

// Timings changed on the Transition page, Save CPUs, File > Save As; a new start on the
// machine as it was at power-on, then File > Open of the file, the same followed by Cancel in
// the settings dialog, or -load with a run: from the load on the registers hold the timings the
// file holds, and the page shows them (Brix: every FID/VID request carries the saved record,
// each echoed to port 80h), up to the end of the run.
TEST_F(CustomTableRoundTrip, SavedTransitionTimingsAreInForceFromTheLoadOn)
{
    enum class Path { Open, CancelAfterOpen, LoadWithARun };
    const char* const pathNames[] = {"File > Open", "Cancel after File > Open", "-load with a run"};
    for (const char* preset : {"taly", "sorn", "pirk", "pirk2", "brix", "vesk", "cadi"}) {
        const std::vector<TimingField> fields = timingFieldsOf(preset);
        SimulatedPlatform platform(preset);
        sim::Machine& machine = platform.machine();
        const uint32_t a0AtPowerOn = machine.peekNode(0, F3, D18F3xA0);
        const uint32_t d8AtPowerOn = machine.peekNode(0, F3, D18F3xD8);
        std::vector<int> chosen;
        {
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            app->findChild<QAction*>("m_action_restoreRegisters")->setChecked(false);
            chosen = chooseTimingsAndSave(*app, fields);
            ASSERT_EQ(timingsHeld(machine, fields), chosen) << preset;
            app->onSaveConfigAs();
        }
        for (Path path : {Path::Open, Path::CancelAfterOpen, Path::LoadWithARun}) {
            SCOPED_TRACE(std::string(preset) + ", " + pathNames[int(path)]);
            m_boxes.clear();
            machine.pokeNode(0, F3, D18F3xA0, a0AtPowerOn);
            machine.pokeNode(0, F3, D18F3xD8, d8AtPowerOn);
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            machine.setRequestLogging(true);
            machine.clearRequests();
            machine.clearPort80();
            if (path == Path::LoadWithARun) {
                app->show();
                app->startWith({"vantrel", "-load", m_file, "-log", m_dir.filePath("Run.csv"), "-loop", "1", "-quit"});
                EXPECT_TRUE(app->tableController()->runControl().isRunning());
                EXPECT_EQ(timingsHeld(machine, fields), chosen) << "as the run starts";
                EXPECT_TRUE(QTest::qWaitFor([&app] { return !app->isVisible(); }, RUN_END_TIMEOUT_MS));
                EXPECT_EQ(app->exitCode(), 0);
            } else {
                app->onLoadConfig();
                EXPECT_EQ(app->configurationFileName(), m_file);
                if (path == Path::CancelAfterOpen)
                    app->tableController()->configController()->findChild<QPushButton*>("m_cancel")->click();
                if (fields.empty()) {
                    // A click on core 0's second P-state.
                    CorePState* target =
                        app->tableController()->systemTransitioner()->corePStateTables()->at(0)->pstates.at(1);
                    app->tableController()->coreControllers().at(0)->onPStateClicked(target);
                }
            }
            EXPECT_EQ(timingsHeld(machine, fields), chosen);
            EXPECT_EQ(timingsShown(*app, fields), chosen);
            if (fields.empty()) {
                EXPECT_TRUE(showsChosenBrixRecord(*app));
                const std::vector<uint32_t> records = brixRequestRecords(machine);
                EXPECT_FALSE(records.empty());
                EXPECT_EQ(records, std::vector<uint32_t>(records.size(), BRIX_CHOSEN_RECORD));
                EXPECT_EQ(machine.port80().size(), 2 * records.size());
            }
            EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
        }
    }
}

// The same file opened while a write of D18F3xD8 fails once: the load fails as a whole, said in
// the configuration error box (File > Open) or the command line's error (-load, no run); the
// file does not become the current one, and the page shows what the register holds.
TEST_F(CustomTableRoundTrip, AFailedTimingWriteFailsTheLoad)
{
    const std::string failure = "The transition settings could not be written to the hardware: ";
    for (const char* preset : {"taly", "sorn", "pirk", "pirk2", "vesk", "cadi"}) {
        const std::vector<TimingField> fields = timingFieldsOf(preset);
        SimulatedPlatform platform(preset);
        sim::Machine& machine = platform.machine();
        const uint32_t d8AtPowerOn = machine.peekNode(0, F3, D18F3xD8);
        {
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            chooseTimingsAndSave(*app, fields);
            app->onSaveConfigAs();
        }
        for (bool commandLine : {false, true}) {
            SCOPED_TRACE(std::string(preset) + (commandLine ? ", -load" : ", File > Open"));
            m_boxes.clear();
            machine.pokeNode(0, F3, D18F3xD8, d8AtPowerOn);
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            machine.addFault(sim::Fault::pci(0, F3, D18F3xD8, sim::Access::Write, sim::Fault::Once));
            std::string said;
            if (commandLine) {
                try {
                    app->startWith({"vantrel", "-load", m_file, "-loop", "1", "-quit"});
                } catch (const CommandlineError& e) {
                    said = e.what();
                }
                EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
                EXPECT_FALSE(app->tableController()->runControl().isRunning());
            } else {
                app->onLoadConfig();
                said = m_boxes.size() == 1 ? m_boxes.front() : std::string();
            }
            machine.clearFaults();
            const std::string header =
                (commandLine ? "Could not load configuration file: " + m_file.toStdString() + "\n" : std::string())
                + "Configuration Error: Configuration file could not be loaded. " + failure;
            EXPECT_EQ(said.rfind(header, 0), 0u) << said;
            EXPECT_TRUE(app->configurationFileName().isNull());
            EXPECT_EQ(timingsShown(*app, fields), timingsHeld(machine, fields));
        }
    }
}

// A timing register that cannot be read since start-up holds no value a file could bring back:
// File > Open and -load leave it as it is, say so in the log, and load the rest of the file (the
// timings of the other registers, the P-state tables, on Sorn and Pirk the C-state bits); no box,
// and File > Open makes the file the current one.
TEST_F(CustomTableRoundTrip, ATimingRegisterUnreadSinceStartUpIsLeftAsItIsAndTheRestLoads)
{
    constexpr int F4 = 4;
    constexpr uint16_t D18F4x1AC = 0x1AC;
    constexpr uint32_t CSTATE_BITS = 0x70000000u;
    struct Case { const char* preset; int vidColumn; };
    for (const Case& c : {Case{"cadi", 1}, Case{"sorn", 3}, Case{"taly", 3}, Case{"pirk", 3}, Case{"vesk", 3}}) {
        const std::vector<TimingField> fields = timingFieldsOf(c.preset);
        const bool cStateBits = std::string(c.preset) == "sorn" || std::string(c.preset) == "pirk";
        SimulatedPlatform platform(c.preset);
        sim::Machine& machine = platform.machine();
        const RegisterState powerOn = registerState(machine);
        const uint32_t a0AtPowerOn = machine.peekNode(0, F3, D18F3xA0);
        const uint32_t d8AtPowerOn = machine.peekNode(0, F3, D18F3xD8);
        const uint32_t f4x1acAtPowerOn = cStateBits ? machine.peekNode(0, F4, D18F4x1AC) : 0;
        m_boxes.clear();
        std::vector<int> chosen;
        std::vector<uint64_t> saved;
        {
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            app->findChild<QAction*>("m_action_restoreRegisters")->setChecked(false);
            chosen = chooseTimingsAndSave(*app, fields);
            editP0VidAndSave(*app, c.vidColumn);
            saved = pstateRegisters(machine);
            app->onSaveConfigAs();
        }
        ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
        for (bool commandLine : {false, true}) {
            SCOPED_TRACE(std::string(c.preset) + (commandLine ? ", -load" : ", File > Open"));
            m_boxes.clear();
            putRegisterState(machine, powerOn);
            machine.pokeNode(0, F3, D18F3xA0, a0AtPowerOn);
            machine.pokeNode(0, F3, D18F3xD8, d8AtPowerOn);
            if (cStateBits)
                machine.pokeNode(0, F4, D18F4x1AC, f4x1acAtPowerOn ^ CSTATE_BITS);
            machine.addFault(sim::Fault::pci(0, F3, D18F3xD8, sim::Access::Read));
            CapturedDebugLog log;
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            if (commandLine) {
                try {
                    app->startWith({"vantrel", "-load", m_file});
                } catch (const CommandlineError& e) {
                    m_boxes.push_back(e.what());
                }
            } else {
                app->onLoadConfig();
            }
            machine.clearFaults();
            EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
            if (!commandLine) {
                EXPECT_EQ(app->configurationFileName(), m_file);
            }
            EXPECT_EQ(machine.peekNode(0, F3, D18F3xD8), d8AtPowerOn);
            for (std::size_t i = 0; i < fields.size(); ++i)
                if (fields[i].offset != D18F3xD8) {
                    EXPECT_EQ(timingsHeld(machine, {fields[i]}), std::vector<int>{chosen[i]}) << fields[i].box;
                }
            EXPECT_EQ(registerDifferences(machine.cpuCount(), saved, pstateRegisters(machine)), "");
            if (cStateBits) {
                EXPECT_EQ(machine.peekNode(0, F4, D18F4x1AC), f4x1acAtPowerOn);
            }
            const std::vector<std::string> lines = log.lines();
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
                return line.find("could not be read; the configuration load leaves it as it is") != std::string::npos;
            }));
        }
    }
}

// The enabled P-state registers of each CPU.
std::vector<int> enabledRegisters(sim::Machine& machine)
{
    std::vector<int> counts;
    for (int cpu = 0; cpu < machine.cpuCount(); ++cpu) {
        int enabled = 0;
        for (int n = 0; n < PSTATE_REGISTERS; ++n)
            enabled += (machine.peekMsr(cpu, C001_0064 + n) & PSTATE_ENABLE) ? 1 : 0;
        counts.push_back(enabled);
    }
    return counts;
}

QString fileText(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
}

// The number of boosted P-states (D18F4x15C) unread since start-up is no count of 0: the page
// shows every enabled P-state register; Save CPUs after an edit says that it could not save and
// why, and writes no register; Tools > Load PStates From > _PSS is refused with its reason; a file
// with custom tables from a machine that read the count is refused before any write, naming the
// register, and the page goes on showing the registers; a file saved holds neither the count nor BoostSrc, and
// leaves D18F4x15C as it is when it is loaded where the count can be read.
TEST_F(CustomTableRoundTrip, AnUnreadBoostedCountReachesNeitherAFileNorARegister)
{
    constexpr int F4 = 4;
    constexpr uint16_t D18F4x15C = 0x15C;
    const QString healthyFile = m_dir.filePath("healthy.vnx");
    const QString unreadFile = m_dir.filePath("unread.vnx");
    struct Case { const char* preset; int vidColumn; };
    for (const Case& c : {Case{"vesk-acpi", 3}, Case{"cadi-acpi", 1}, Case{"pirk-acpi", 3}}) {
        SCOPED_TRACE(c.preset);
        m_boxes.clear();
        saveFileOfAnEditOnAHealthyMachine(c.preset, c.vidColumn, healthyFile);
        if (HasFatalFailure())
            return;
        SimulatedPlatform platform(c.preset);
        sim::Machine& machine = platform.machine();
        machine.addFault(sim::Fault::pci(0, F4, D18F4x15C, sim::Access::Read));
        const RegisterState before = registerState(machine);
        const uint32_t count = machine.peekNode(0, F4, D18F4x15C);
        std::unique_ptr<AppController> app = start(platform);
        ASSERT_TRUE(app);
        const std::vector<int> rows = rowsPerCPU(*app, platform.accessor());
        EXPECT_EQ(rows, enabledRegisters(machine));
        ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();

        editP0VidAndSave(*app, c.vidColumn);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes.front().rfind("Cannot save PStates: ", 0), 0u) << m_boxes.front();
        EXPECT_NE(m_boxes.front().find("D18F4x15C"), std::string::npos) << m_boxes.front();
        EXPECT_EQ(registerState(machine).msrs, before.msrs);

        m_boxes.clear();
        app->tableController()->configController()->findChild<QPushButton*>("m_cancel")->click();
        app->onLoadPSS();
        EXPECT_TRUE(app->tableController()->loadErrorLabel()->text().contains("D18F4x15C"))
            << app->tableController()->loadErrorLabel()->text().toStdString();
        EXPECT_EQ(registerState(machine).msrs, before.msrs);
        EXPECT_EQ(rowsPerCPU(*app, platform.accessor()), rows);

        m_file = healthyFile;
        app->onLoadConfig();
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_NE(m_boxes.front().find("D18F4x15C"), std::string::npos) << m_boxes.front();
        EXPECT_TRUE(app->configurationFileName().isNull());
        EXPECT_EQ(registerState(machine).msrs, before.msrs);
        EXPECT_EQ(machine.peekNode(0, F4, D18F4x15C), count);
        EXPECT_EQ(rowsPerCPU(*app, platform.accessor()), rows);

        m_boxes.clear();
        m_file = unreadFile;
        app->onSaveConfigAs();
        app.reset();
        const QString text = fileText(unreadFile);
        EXPECT_FALSE(text.contains(QRegularExpression("<NumBoostStates>\\s*\\d"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QRegularExpression("<BoostSrc>\\s*\\d"))) << text.toStdString();

        SimulatedPlatform healthy(c.preset);
        std::unique_ptr<AppController> second = start(healthy);
        ASSERT_TRUE(second);
        try {
            second->startWith({"vantrel", "-load", unreadFile});
        } catch (const CommandlineError& e) {
            m_boxes.push_back(e.what());
        }
        EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
        EXPECT_EQ(healthy.machine().peekNode(0, F4, D18F4x15C), count);
    }
}

// With the number of boosted P-states (D18F4x15C) unread no register is named as boosted or not:
// the page's rows and the main window's buttons name each register by its own number and say
// that its boost state was not read; the boost page shows the register's fields as not read
// (no item, not editable) and its Save writes nothing to it; a file load that fails on the
// unread count gives one box, naming D18F4x15C.
TEST_F(CustomTableRoundTrip, AnUnreadBoostedCountIsShownAsNotRead)
{
    constexpr int F4 = 4;
    constexpr uint16_t D18F4x15C = 0x15C;
    const QString healthyFile = m_dir.filePath("healthy.vnx");
    struct Case { const char* preset; int vidColumn; std::vector<const char*> x15CCombos, x15CBoxes; };
    const std::vector<const char*> sornPirkBoxes{"m_GnbBoostEnCheck", "m_ThrottleOneCoreCheck", "m_BoostEnAllCoresCheck",
                                                 "m_ForceboostCheck", "m_ForceThrottleCheck"};
    const Case cases[] = {{"vesk-acpi", 3, {"m_NumBoostStatesCmb", "m_BoostSrcCmb"}, {}},
                          {"cadi-acpi", 1, {"cmbNumBoostStates", "cmbBoostSrc", "cmbTdpLimitPState"}, {"chkApmMasterEn"}},
                          {"pirk-acpi", 3, {"m_NumBoostStatesCmb", "m_BoostSrcCmb", "m_ThrottleCoreTimerCmb"}, sornPirkBoxes},
                          {"sorn-acpi", 3, {"m_NumBoostStatesCmb", "m_BoostSrcCmb", "m_ThrottleCoreTimerCmb"}, sornPirkBoxes}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        m_boxes.clear();
        saveFileOfAnEditOnAHealthyMachine(c.preset, c.vidColumn, healthyFile);
        if (HasFatalFailure())
            return;
        SimulatedPlatform platform(c.preset);
        sim::Machine& machine = platform.machine();
        machine.addFault(sim::Fault::pci(0, F4, D18F4x15C, sim::Access::Read));
        const uint32_t count = machine.peekNode(0, F4, D18F4x15C);
        std::unique_ptr<AppController> app = start(platform);
        ASSERT_TRUE(app);
        EXPECT_EQ(rowsPerCPU(*app, platform.accessor()), enabledRegisters(machine));

        QTableWidget* grid = shownView(*app)->findChild<QTableWidget*>("m_pstateTable");
        for (int row = 0; row < grid->rowCount(); ++row)
            EXPECT_EQ(grid->verticalHeaderItem(row)->text().toStdString(),
                      QString("PState #%1 (boost state not read)").arg(row).toStdString());
        const QList<PStateButton*> buttons = app->findChildren<PStateButton*>();
        ASSERT_FALSE(buttons.isEmpty());
        for (const PStateButton* button : buttons)
            EXPECT_EQ(button->caption().toStdString(), "#" + std::to_string(button->pstate()->hardwareIndex()));

        ConfigController* dialog = app->tableController()->configController();
        for (const char* name : c.x15CCombos) {
            SCOPED_TRACE(name);
            QComboBox* combo = dialog->findChild<QComboBox*>(name);
            ASSERT_TRUE(combo);
            EXPECT_EQ(combo->currentText(), QString());
            EXPECT_FALSE(combo->isEnabled());
        }
        for (const char* name : c.x15CBoxes) {
            SCOPED_TRACE(name);
            for (const QCheckBox* box : dialog->findChildren<QCheckBox*>(name)) {
                EXPECT_FALSE(box->isChecked());
                EXPECT_FALSE(box->isEnabled());
            }
        }
        m_boxes.clear();
        dialog->findChild<CPUTreeSelector*>("m_cpuSelector")->checkAll();
        dialog->findChild<QPushButton*>("m_cpus_save")->click();
        EXPECT_EQ(machine.peekNode(0, F4, D18F4x15C), count);

        m_boxes.clear();
        m_file = healthyFile;
        app->onLoadConfig();
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_NE(m_boxes.front().find("D18F4x15C"), std::string::npos) << m_boxes.front();
        EXPECT_EQ(machine.peekNode(0, F4, D18F4x15C), count);
    }
}

// The first value of `key` in a saved file set to word, by hand; the file written back.
void setFirstValue(const QString& file, const QString& key, const QString& word)
{
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(in.readAll());
    in.close();
    const QString open = "<" + key + ">";
    const int start = text.indexOf(open);
    ASSERT_GE(start, 0);
    const int end = text.indexOf("</" + key + ">", start);
    text.replace(start + open.size(), end - start - open.size(), word);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(text.toUtf8());
}

// A file load whose boost settings fail on a register write, on a machine whose boosted count
// could not be read (a CpbDis the file changes) or whose D18F4x15C takes no write (a BoostSrc the
// file changes): one box, naming the register, for the one failure.
TEST_F(CustomTableRoundTrip, AFailedBoostLoadGivesOneBoxNamingTheRegister)
{
    constexpr int F4 = 4;
    constexpr uint16_t D18F4x15C = 0x15C;
    const QString file = m_dir.filePath("boost.vnx");
    struct Case { const char* preset; const char* key; const char* value; const char* named; };
    const Case cases[] = {{"vesk-acpi", "CpbDis", "1", "MSR C0010015 of CPU 0"},
                          {"cadi-acpi", "CpbDis", "1", "MSR C0010015 of CPU 0"},
                          {"pirk-acpi", "CpbDis", "1", "MSR C0010015 of CPU 0"},
                          {"vesk-acpi", "BoostSrc", "3", "D18F4x15C of node 0"},
                          {"cadi-acpi", "BoostSrc", "1", "D18F4x15C of node 0"},
                          {"pirk-acpi", "BoostSrc", "1", "D18F4x15C of node 0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " " + c.key);
        m_boxes.clear();
        {
            SimulatedPlatform healthy(c.preset);
            std::unique_ptr<AppController> app = start(healthy);
            ASSERT_TRUE(app);
            m_file = file;
            app->onSaveConfigAs();
        }
        setFirstValue(file, c.key, c.value);
        SimulatedPlatform platform(c.preset);
        if (std::string(c.key) == "CpbDis") {
            platform.machine().addFault(sim::Fault::pci(0, F4, D18F4x15C, sim::Access::Read));
            platform.machine().addFault(sim::Fault::msr(0xC0010015, sim::Access::Write));
        } else {
            platform.machine().addFault(sim::Fault::pci(0, F4, D18F4x15C, sim::Access::Write));
        }
        std::unique_ptr<AppController> app = start(platform);
        ASSERT_TRUE(app);
        m_boxes.clear();
        app->onLoadConfig();
        EXPECT_EQ(m_boxes.size(), 1u) << m_boxes.front();
        EXPECT_TRUE(std::any_of(m_boxes.begin(), m_boxes.end(),
                                [&c](const std::string& box) { return box.find(c.named) != std::string::npos; }));
        EXPECT_TRUE(app->configurationFileName().isNull());
    }
}

// What a file's source names, set by hand to word; the file written back.
void setStoredSource(const QString& file, const QString& word)
{
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(&in));
    in.close();
    QDomElement source =
        document.documentElement().firstChildElement("cpuSettings").firstChildElement("pstateTable").firstChildElement("source");
    ASSERT_FALSE(source.isNull());
    setText(source, word);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(document.toByteArray(1));
}

// The source word of a saved file's first stored table.
std::string storedSource(const QString& file)
{
    QFile in(file);
    QDomDocument document;
    if (!in.open(QIODevice::ReadOnly) || !document.setContent(&in))
        return std::string();
    return document.documentElement()
        .firstChildElement("cpuSettings")
        .firstChildElement("pstateTable")
        .firstChildElement("source")
        .text()
        .toStdString();
}

// A session edits P0's VID and saves it, then ends in a source (the menu's load from it, or
// File > Open of a file whose source is a word that names none), and saves its configuration
// with File > Save As. A new start on the machine as it started, File > Open or -load of that
// file: every P-state register (Taly) and every table (Taly, Brix) as at Save As.
TEST_F(CustomTableRoundTrip, TheTablesASessionEndsInComeBackThroughItsFile)
{
    struct Case { const char* preset; const char* ending; int vidColumn; };
    const std::vector<Case> cases = {
        {"taly", "custom", 3},      {"taly", "msr", 3},           {"taly", "fused", 3},
        {"taly", "CUSTOM", 3},      {"taly", " custom ", 3},      {"taly-fmax", "custom", 3},
        {"taly-fmax", "pss", 3},    {"taly-fmax", "xpss", 3},     {"taly-fmax", "CUSTOM", 3},
        {"taly-fmax", " custom ", 3}, {"brix", "custom", 1},      {"brix", "generated", 1},
        {"brix", "CUSTOM", 1},      {"brix", " custom ", 1},      {"brix", "auto", 1},
        {"taly", "auto", 3},        {"vesk", "CUSTOM", 3},        {"cadi", " custom ", 1},
        {"sorn", "auto", 3}};
    const QString saved = m_dir.filePath("saved.vnx");
    const QString odd = m_dir.filePath("odd.vnx");
    for (const Case& c : cases) {
        m_boxes.clear();
        SimulatedPlatform platform(c.preset);
        sim::Machine& machine = platform.machine();
        const RegisterState fresh = registerState(machine);
        std::vector<uint64_t> atSave;
        std::vector<std::string> tablesAtSave;
        {
            SCOPED_TRACE(std::string(c.preset) + ", session ending in \"" + c.ending + "\"");
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            editP0VidAndSave(*app, c.vidColumn);
            const std::string ending = c.ending;
            if (ending == "msr")
                app->onLoadMSRs();
            else if (ending == "fused")
                app->onLoadFused();
            else if (ending == "pss")
                app->onLoadPSS();
            else if (ending == "xpss")
                app->onLoadXPSS();
            else if (ending == "generated")
                app->onLoadGenerated();
            else if (ending != "custom") {
                m_file = odd;
                app->onSaveConfigAs();
                setStoredSource(odd, QString::fromLatin1(c.ending));
                app->onLoadConfig();
                ASSERT_EQ(app->configurationFileName(), odd);
            }
            m_file = saved;
            atSave = pstateRegisters(machine);
            tablesAtSave = tableCodes(*app);
            app->onSaveConfigAs();
            // The file names the source the tables came from, in its own word; with the FMax
            // workaround, tables read from the registers are stored as they stand, and so are
            // the tables after an Open that wrote its register snapshot (all but Brix's).
            const CorePStateTable::Source source =
                app->tableController()->systemTransitioner()->corePStateTables()->front()->source;
            const bool hidden = std::string(c.preset) == "taly-fmax" && source == CorePStateTable::Msr;
            const bool snapshotWritten = std::string(c.preset) != "brix" && ending != "msr" && ending != "fused"
                                         && ending != "pss" && ending != "xpss" && ending != "generated";
            EXPECT_EQ(storedSource(saved), hidden || snapshotWritten ? "custom" : CorePStateTable::sourceWord(source));
        }
        for (bool commandLine : {false, true}) {
            SCOPED_TRACE(std::string(c.preset) + ", session ending in \"" + c.ending + "\", "
                         + (commandLine ? "-load" : "File > Open"));
            putRegisterState(machine, fresh);
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            if (commandLine) {
                app->startWith({"vantrel", "-load", saved});
            } else {
                app->onLoadConfig();
                EXPECT_EQ(app->configurationFileName(), saved);
            }
            EXPECT_EQ(pstateRegisters(machine), atSave);
            EXPECT_EQ(tableCodes(*app), tablesAtSave);
        }
        EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
    }
}

// A file saved on taly-fmax with power measurement mode on, opened on plain taly (File > Open
// or -load), whose window offers no such mode: nothing of the mode reaches the registers, the
// mode stays off, and the log says why.
TEST_F(CustomTableRoundTrip, APowerMeasurementFileChangesNothingWhereTheWindowOffersNoMode)
{
    {
        SimulatedPlatform platform("taly-fmax");
        std::unique_ptr<AppController> app = start(platform);
        ASSERT_TRUE(app);
        app->findChild<QAction*>("m_action_powerMeasurementMode")->setChecked(true);
        app->onSaveConfigAs();
    }
    for (bool commandLine : {false, true}) {
        SCOPED_TRACE(commandLine ? "-load" : "File > Open");
        m_boxes.clear();
        SimulatedPlatform platform("taly");
        sim::Machine& machine = platform.machine();
        std::unique_ptr<AppController> app = start(platform);
        ASSERT_TRUE(app);
        const RegisterState before = registerState(machine);
        CapturedDebugLog log;
        if (commandLine)
            app->startWith({"vantrel", "-load", m_file});
        else
            app->onLoadConfig();
        EXPECT_EQ(registerState(machine).msrs, before.msrs);
        EXPECT_EQ(registerState(machine).nodes, before.nodes);
        EXPECT_FALSE(app->findChild<QAction*>("m_action_powerMeasurementMode")->isChecked());
        int why = 0;
        for (const std::string& line : log.lines())
            why += line.find("saved in power measurement mode, which this processor does not offer")
                           != std::string::npos ? 1 : 0;
        EXPECT_EQ(why, 1);
        EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
    }
}

// The P-state on register `index` of every table of a saved file's register snapshot (System)
// with a VID `by` codes higher, as a file from another machine, or edited by hand, holds it; the
// file written back.
void raiseSnapshotVid(const QString& file, int index, int by)
{
    editStoredTables(
        file,
        [index, by](QDomElement& table, int) {
            for (QDomElement p = table.firstChildElement("pstate"); !p.isNull(); p = p.nextSiblingElement("pstate")) {
                QDomElement vid = p.firstChildElement("VID");
                if (p.firstChildElement("HwIndex").text() == QString::number(index) && !vid.isNull())
                    setText(vid, QString::number(vid.text().toUInt() + unsigned(by)));
            }
        },
        "System");
}

// A file a session opens, then saves right away with File > Save As: a new start that opens
// (or -loads) the saved file has every register as the first Open left it, whatever that Open
// did with what it read. The opened files: one saved on taly-fmax in power measurement mode
// after a VID edit (plain taly takes nothing of it); one saved on plain taly after a VID edit
// whose tables then came from the registers or the fused values (taly-fmax leaves its tables);
// and one of the machine itself whose tables' source is "auto" and whose register snapshot holds
// a VID the firmware does not (its Open writes it, also where the session's tables came from the
// fused values: the tables read again after it write nothing).
TEST_F(CustomTableRoundTrip, AFileSavedRightAfterALoadBringsBackWhatTheLoadLeft)
{
    enum class Opened { PowerMeasurement, MsrTables, FusedTables, AutoWithAnotherVid };
    // What the opening session did before it opened the file: nothing, a VID edit saved, (where
    // the window offers it) power measurement mode switched on, or its tables loaded from the
    // fused values.
    enum class Before { Nothing, VidEdit, PowerMeasurement, FusedLoad };
    struct Case { const char* madeOn; Opened file; const char* openedOn; Before before; };
    std::vector<Case> cases;
    for (const Before before : {Before::Nothing, Before::VidEdit}) {
        cases.push_back({"taly-fmax", Opened::PowerMeasurement, "taly", before});
        cases.push_back({"taly", Opened::FusedTables, "taly-fmax", before});
    }
    for (const Before before : {Before::Nothing, Before::VidEdit, Before::PowerMeasurement}) {
        cases.push_back({"taly", Opened::MsrTables, "taly-fmax", before});
        cases.push_back({"taly", Opened::MsrTables, "taly-fmax-capped", before});
    }
    for (const char* preset : {"taly", "taly-fmax", "taly-fmax-capped", "vesk-acpi", "vesk-acpi-capped", "sorn-acpi",
                               "sorn-acpi-capped", "pirk-acpi", "pirk-acpi-capped", "cadi-acpi", "cadi-acpi-capped",
                               "mure-acpi", "mure-acpi-capped"})
        cases.push_back({preset, Opened::AutoWithAnotherVid, preset, Before::Nothing});
    for (const char* preset : {"vesk-acpi", "sorn-acpi", "pirk-acpi", "cadi-acpi-capped"})
        cases.push_back({preset, Opened::AutoWithAnotherVid, preset, Before::FusedLoad});
    const QString opened = m_dir.filePath("opened.vnx");
    const QString resaved = m_dir.filePath("resaved.vnx");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("file of ") + c.madeOn + " (" + std::to_string(int(c.file)) + ") opened on "
                     + c.openedOn + ", before it " + std::to_string(int(c.before)));
        m_boxes.clear();
        {
            SimulatedPlatform platform(c.madeOn);
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            m_file = opened;
            if (c.file != Opened::AutoWithAnotherVid)
                editP0VidAndSave(*app, 3);
            if (c.file == Opened::PowerMeasurement)
                app->findChild<QAction*>("m_action_powerMeasurementMode")->setChecked(true);
            else if (c.file == Opened::MsrTables)
                app->onLoadMSRs();
            else if (c.file == Opened::FusedTables)
                app->onLoadFused();
            app->onSaveConfigAs();
        }
        if (c.file == Opened::AutoWithAnotherVid) {
            setStoredSource(opened, "auto");
            raiseSnapshotVid(opened, 1, 2);
        }
        RegisterSnapshot afterOpen;
        {
            SimulatedPlatform platform(c.openedOn);
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            if (c.before == Before::VidEdit)
                editP0VidAndSave(*app, 3);
            else if (c.before == Before::PowerMeasurement)
                app->findChild<QAction*>("m_action_powerMeasurementMode")->setChecked(true);
            else if (c.before == Before::FusedLoad)
                app->onLoadFused();
            const RegisterSnapshot started(platform.machine());
            m_file = opened;
            app->onLoadConfig();
            ASSERT_EQ(app->configurationFileName(), opened);
            afterOpen = RegisterSnapshot(platform.machine());
            // The snapshot's VID is written; the other files change nothing here but the mode,
            // which a file saved without it switches off.
            if (c.before != Before::PowerMeasurement) {
                EXPECT_EQ(started.differencesTo(afterOpen).empty(), c.file != Opened::AutoWithAnotherVid)
                    << started.describeDifferencesTo(afterOpen);
            }
            m_file = resaved;
            app->onSaveConfigAs();
        }
        ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
        for (const bool commandLine : {false, true}) {
            SCOPED_TRACE(commandLine ? "-load" : "File > Open");
            SimulatedPlatform platform(c.openedOn);
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            openSaved(*app, commandLine);
            const RegisterSnapshot reopened(platform.machine());
            EXPECT_TRUE(afterOpen.differencesTo(reopened).empty()) << afterOpen.describeDifferencesTo(reopened);
            EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
        }
    }
}

// Every element of the saved file with one of the tag names taken out; the file written back.
void removeKeys(const QString& file, const QStringList& names)
{
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(&in));
    in.close();
    for (const QString& name : names) {
        const QDomNodeList found = document.elementsByTagName(name);
        for (int i = found.count() - 1; i >= 0; --i)
            found.at(i).parentNode().removeChild(found.at(i));
    }
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(document.toByteArray(1));
}

// A file from before the currents (and Vesk's NbDID) were stored: after an Add at the top, Save
// CPUs and Save As, the file without those keys, opened in a new start by File > Open or -load,
// loads as such files always did: each register holds the file's codes, and those fields as the
// register held them at power-on.
TEST_F(CustomTableRoundTrip, AFileWithoutTheCurrentsLeavesThemAsTheRegistersHoldThem)
{
    constexpr uint64_t VESK_NBDID = 1ull << 22;
    for (const char* preset : {"vesk-gfx", "cadi", "sorn", "pirk", "taly"}) {
        const bool vesk = QString(preset).startsWith("vesk");
        const uint64_t fields = IDD_FIELDS | (vesk ? VESK_NBDID : 0);
        std::vector<uint64_t> saved;
        std::vector<uint64_t> powerOn;
        RegisterState powerOnState;
        SCOPED_TRACE(preset);
        {
            m_boxes.clear();
            SimulatedPlatform platform(preset);
            currentsOfTheirOwn(platform.machine(), vesk);
            powerOn = pstateRegisters(platform.machine());
            powerOnState = registerState(platform.machine());
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            addTickAndSave(*app, 0);
            saved = pstateRegisters(platform.machine());
            app->onSaveConfigAs();
            ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
        }
        removeKeys(m_file, {"IddValue", "IddDiv", "NbDID"});
        std::vector<uint64_t> expected = saved;
        // PstateMaxVal, at the end, has none of those bits.
        for (std::size_t i = 0; i < expected.size(); ++i)
            expected[i] = (saved[i] & ~fields) | (powerOn[i] & fields);
        expectOpenedAs(preset, powerOnState, expected);
    }
}

struct LeftOutCase
{
    const char* preset;
    int vidColumn;
    // Whether the family keeps a register snapshot (System), which a file that does not name
    // "custom" writes back.
    bool snapshot;
    // Whether the program runs without the first processor (Taly does not: its one transition
    // domain starts at it).
    bool startsWithoutTheFirst;
};

const std::vector<LeftOutCase> LEFT_OUT_CASES = {
    {"vesk", 3, true, true}, {"sorn", 3, true, true},   {"pirk", 3, true, true},  {"cadi", 1, true, true},
    {"mure", 1, true, true}, {"taly", 3, false, false}, {"brix", 1, false, true}};

// The processors a test leaves out of a run: the first, one in the middle and the last.
std::set<int> leftOutPlaces(const LeftOutCase& c)
{
    const int cpus = static_cast<int>(sim::Profile::preset(c.preset).cpus.size());
    std::set<int> places{cpus / 2, cpus - 1};
    if (c.startsWithoutTheFirst)
        places.insert(0);
    return places;
}

// A processor left out of a run (it does not answer CPUID function 1): the first, one in the
// middle or the last. In that run the last CPU's P0 VID is edited and saved for it alone, then
// File > Save As, with the tables as saved ("custom") or, after Tools > Load PStates From >
// MSRs, with the register snapshot that such a file writes back. A new start on the machine with
// every processor answering, File > Open or -load: every CPU takes its own table and no other's:
// every P-state register and PstateMaxVal as at Save As (the left-out processor's as they were),
// and every CPU's table as the saving run held it.
TEST_F(CustomTableRoundTrip, AProcessorLeftOutOfTheSavingRunMovesNoTableOntoAnotherCPU)
{
    for (const LeftOutCase& c : LEFT_OUT_CASES) {
        for (int leftOut : leftOutPlaces(c))
            for (bool fromMSRs : {false, true}) {
                if (fromMSRs && !c.snapshot)
                    continue;
                SCOPED_TRACE(std::string(c.preset) + ", processor " + std::to_string(leftOut) + " left out"
                             + (fromMSRs ? ", tables from the MSRs" : ", custom tables"));
                expectTablesStayWithTheirCPUs(c.preset, {leftOut}, c.vidColumn, fromMSRs);
            }
    }
}

// A whole node left out of the saving run (cadi-2node, processors 0 to 7 or 8 to 15): the file
// opened on the machine with both nodes leaves that node's P-state registers and PstateMaxVal as
// they are, and gives the other node's CPUs their own tables.
TEST_F(CustomTableRoundTrip, ANodeLeftOutOfTheSavingRunKeepsItsRegisters)
{
    for (const std::vector<int>& node : {std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7},
                                         std::vector<int>{8, 9, 10, 11, 12, 13, 14, 15}}) {
        SCOPED_TRACE("node of processor " + std::to_string(node.front()) + " left out");
        expectTablesStayWithTheirCPUs("cadi-2node", node, 1, false);
    }
}

// The opposite way: a file saved with every processor answering (the last CPU's P0 VID edited
// and saved for it alone), opened where one processor is left out of the run: the keys and the
// table of that processor have no CPU to go on. File > Open and -load refuse the file whole with
// the configuration error box (-load: the command line's error) and write no register.
TEST_F(CustomTableRoundTrip, AFileWithATableOfAProcessorLeftOutOfTheRunIsRefused)
{
    for (const LeftOutCase& c : LEFT_OUT_CASES) {
        m_boxes.clear();
        {
            SimulatedPlatform healthy(c.preset);
            std::unique_ptr<AppController> app = start(healthy);
            ASSERT_TRUE(app);
            editP0VidOfAndSave(*app, *healthy.topology().cpus().back(), c.vidColumn);
            app->onSaveConfigAs();
        }
        ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
        for (int leftOut : leftOutPlaces(c))
            for (bool commandLine : {false, true}) {
                SCOPED_TRACE(std::string(c.preset) + ", processor " + std::to_string(leftOut) + " left out, "
                             + (commandLine ? "-load" : "File > Open"));
                SimulatedPlatform faulty(withProcessorsLeftOut(c.preset, {leftOut}));
                std::unique_ptr<AppController> app = start(faulty);
                ASSERT_TRUE(app);
                expectRefused(*app, faulty.machine(), commandLine, "");
            }
    }
}

// A file whose tables name their CPUs by hand: a table that names no CPU while others name
// theirs, two tables that name one CPU, or a CPU the run lacks. File > Open and -load refuse it
// whole, naming the table, and write no register.
TEST_F(CustomTableRoundTrip, AFileWhoseTablesDoNotNameOneCPUEachIsRefused)
{
    struct Case { const char* name; std::function<void(QDomElement&, int)> edit; std::string why; };
    const std::vector<Case> cases = {
        {"one without", [](QDomElement& e, int t) { if (t == 1) e.parentNode().removeChild(e); },
         "CPU 1 (cpuSettings/pstateTable[1]/apicId): the table names no CPU while others name theirs."},
        {"one CPU twice", [](QDomElement& e, int t) { if (t == 1) setText(e, "0"); },
         "CPU 1 (cpuSettings/pstateTable[1]/apicId): the tables 0 and 1 name one CPU (APIC ID 0); a file holds one "
         "table per CPU."},
        {"a CPU the run lacks", [](QDomElement& e, int t) { if (t == 1) setText(e, "9"); },
         "CPU 1 (cpuSettings/pstateTable[1]/apicId): no CPU of this run has APIC ID 9."},
    };
    for (const char* preset : {"vesk", "taly", "brix"}) {
        m_boxes.clear();
        {
            SimulatedPlatform platform(preset);
            std::unique_ptr<AppController> app = start(platform);
            ASSERT_TRUE(app);
            deleteLastAndSave(*app);
            app->onSaveConfigAs();
        }
        ASSERT_TRUE(m_boxes.empty()) << m_boxes.front();
        const QString saved = m_file;
        for (const Case& c : cases)
            for (bool commandLine : {false, true}) {
                SCOPED_TRACE(std::string(preset) + ", " + c.name + (commandLine ? ", -load" : ", File > Open"));
                m_file = m_dir.filePath("edited.vnx");
                QFile::remove(m_file);
                ASSERT_TRUE(QFile::copy(saved, m_file));
                editStoredTableCPUs(m_file, c.edit);
                SimulatedPlatform platform(preset);
                std::unique_ptr<AppController> app = start(platform);
                ASSERT_TRUE(app);
                expectRefused(*app, platform.machine(), commandLine, c.why);
            }
        m_file = saved;
    }
}

} // namespace
