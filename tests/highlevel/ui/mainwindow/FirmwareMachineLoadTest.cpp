// Machines whose P-state tables come from the firmware (_PSS and XPSS): a file the program saved
// after the user changed transition, boost, NB and P-state settings opens (in the same run,
// after a restart, and through -load) with every register the machine holds at the file's
// value and every page showing it. Loading P-states from the firmware puts back the P-state
// registers and the PstateMaxVal found at start-up only, also where the firmware capped it below
// the highest enabled register, and leaves every core on an enabled state of the rebuilt table.
// A close with Restore Registers on does the same for every P-state register the page can write,
// and leaves every core on its start-up P-state.

#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/PStateConfigController.h"
#include "highlevel/ui/mainwindow/AppController.h"
#include "highlevel/ui/mainwindow/CPUTreeSelector.h"
#include "highlevel/ui/mainwindow/CoreController.h"
#include "highlevel/ui/mainwindow/PStateButton.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/PowerSchemeManager.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/PStateModel.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "tests/support/ConnectWarningFilter.h"
#include "tests/support/CoreStatus.h"
#include "tests/support/RegisterSnapshot.h"
#include "tests/transition/CapturedLog.h"
#include "transition/CoreTransitioner.h"
#include "transition/SystemTransitioner.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

typedef FamilyFactory<AppController, std::pair<SystemAccessor*, PowerSchemeManager*>> WindowFactory;

constexpr uint32_t MSR_C001_0062 = 0xC0010062u;
constexpr uint32_t MSR_C001_0063 = 0xC0010063u;
constexpr uint32_t MSR_C001_0064 = 0xC0010064u;
constexpr uint32_t MSR_C001_006B = 0xC001006Bu;
constexpr uint32_t PSTATEMAXVAL_BITS = 0x700u; // D18F3xDC[10:8]
constexpr unsigned PSTATEMAXVAL_SHIFT = 8;
constexpr uint64_t PSTATE_ENABLE = 1ull << 63;
constexpr uint64_t VID_LOW_BIT = 1ull << 9;
constexpr int STATUS_READS = 64;

const QStringList ACCEPTED_WARNINGS = {
    "QMetaObject::connectSlotsByName: No matching signal for on_m_NbPsC0TimerCmb_textChanged(QString)",
    "QMetaObject::connectSlotsByName: No matching signal for on_m_BoostSrcCmb_textChanged(QString)"};

// A box of a settings page the user changes: a check box is clicked, a combo box gets another
// item. Every box of that name (one per CPU or node page) changes.
struct Choice
{
    enum Kind { Check, Combo };
    Kind kind;
    const char* name;
};

struct FirmwareCase
{
    const char* preset;
    std::vector<Choice> choices; // transition, boost and NB settings
    bool freeRegister = false;   // a P-state register is left for Add at Bottom
    bool firmwareTables = true;  // _PSS and XPSS are there
};

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string hex4(uint32_t msr)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", msr & 0xFFFFu);
    return digits;
}

void PrintTo(const FirmwareCase& c, std::ostream* os)
{
    *os << c.preset;
}

const FirmwareCase CASES[] = {
    {"vesk-acpi",
     {{Choice::Combo, "m_vsSlamTime"}, {Choice::Combo, "m_PllLockTime"}, {Choice::Combo, "m_BoostSrcCmb"},
      {Choice::Check, "m_CpbDisCheck"}}},
    // A load gives Sorn and Pirk the ramp time's box only (a Save writes it): it is left out.
    {"sorn-acpi",
     {{Choice::Check, "chkCoreC6Dis"}, {Choice::Combo, "m_BoostSrcCmb"},
      {Choice::Check, "m_CpbDisCheck"}, {Choice::Combo, "m_ThrottleCoreTimerCmb"},
      {Choice::Combo, "m_NbPsC0TimerCmb"}, {Choice::Check, "m_NbPs1N0TransDmaChk"}}},
    {"pirk-acpi",
     {{Choice::Check, "chkCoreC6Dis"}, {Choice::Combo, "m_BoostSrcCmb"}, {Choice::Check, "m_CpbDisCheck"},
      {Choice::Combo, "m_ThrottleCoreTimerCmb"},
      {Choice::Combo, "m_NbPsC0TimerCmb"}, {Choice::Check, "m_NbPs1N0TransDmaChk"}}},
    {"cadi-acpi",
     {{Choice::Combo, "m_vsRampSlamTime"}, {Choice::Combo, "cmbTdpLimitPState"}, {Choice::Check, "chkApmMasterEn"},
      {Choice::Combo, "cmbBoostSrc"}, {Choice::Check, "m_CpbDisCheck"}, {Choice::Combo, "m_NbPstateThreshold"},
      {Choice::Check, "m_NbPstateDisOnP0"}}},
    {"mure-acpi",
     {{Choice::Check, "m_fastMstateDisdct0"}, {Choice::Check, "m_fastMstateDisdct1"},
      {Choice::Combo, "m_NbPstateThreshold"}, {Choice::Check, "m_NbPstateDisOnP0"}}},
};

// Machines whose firmware capped PstateMaxVal one below the highest enabled register.
const FirmwareCase CAPPED_CASES[] = {
    {"vesk-acpi-capped", {{Choice::Combo, "m_vsSlamTime"}, {Choice::Check, "m_CpbDisCheck"}}},
    {"sorn-acpi-capped", {{Choice::Check, "chkCoreC6Dis"}, {Choice::Combo, "m_NbPsC0TimerCmb"}}},
    {"pirk-acpi-capped", {{Choice::Check, "chkCoreC6Dis"}, {Choice::Combo, "m_NbPsC0TimerCmb"}}},
    {"cadi-acpi-capped", {{Choice::Combo, "m_vsRampSlamTime"}, {Choice::Check, "m_NbPstateDisOnP0"}}},
    {"mure-acpi-capped", {{Choice::Combo, "m_NbPstateThreshold"}}},
};

// The same, and Taly, which keeps no register snapshot: a file brings back its P-state
// registers only through its stored tables.
const FirmwareCase CAPPED_CASES_AND_TALY[] = {
    CAPPED_CASES[0], CAPPED_CASES[1], CAPPED_CASES[2], CAPPED_CASES[3], CAPPED_CASES[4],
    {"taly-fmax-capped", {{Choice::Combo, "m_vsSlamTime"}, {Choice::Combo, "m_altVidSlamTime"}}},
};

// The machines for the cores' test: where a register is free the user also adds a row.
const FirmwareCase CORE_CASES[] = {
    {"vesk-acpi", {}},
    {"sorn-acpi", {}, true},
    {"pirk-acpi", {}, true},
    {"cadi-acpi", {}, true},
    {"mure-acpi", {}},
    {"taly-fmax", {}, true},
    {"vesk-acpi-capped", {}},
    {"sorn-acpi-capped", {}, true},
    {"cadi-acpi-capped", {}, true},
    {"taly-fmax-capped", {}, true},
    // No firmware tables: the load puts the start-up registers back before it finds none, and
    // the tables are read again from the registers.
    {"vesk", {}, false, false},
};

class FirmwareMachineLoad : public ::testing::TestWithParam<FirmwareCase>
{
protected:
    FirmwareMachineLoad()
    {
        qRegisterMetaType<CorePStateTable::CorePStateTableList*>("CorePStateTable::CorePStateTableList*");
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes.push_back(request.title.toStdString() + ": " + request.text.toStdString());
            return MessageBoxes::defaultAnswer(request);
        });
        MessageBoxes::setFileHandler([this](const MessageBoxes::FileRequest&) { return file; });
        file = dir.filePath("settings.vnx");
    }

    ~FirmwareMachineLoad() override
    {
        window.reset();
        machine.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
        MessageBoxes::setFileHandler(MessageBoxes::FileHandler());
    }

    // The window as the entry point makes it: a start of the program. With otherPState, the
    // machine starts with another VID in P-state register 1 (another firmware setting).
    void start(bool otherPState = false)
    {
        window.reset();
        machine.reset();
        machine.reset(new GridTestMachine(QString::fromLatin1(GetParam().preset)));
        sim::Machine& m = machine->machine();
        for (int cpu = 0; otherPState && cpu < m.cpuCount(); ++cpu)
            m.pokeMsr(cpu, MSR_C001_0064 + 1, m.peekMsr(cpu, MSR_C001_0064 + 1) ^ VID_LOW_BIT);
        if (unreadStartUpPState)
            m.addFault(sim::Fault::msr(MSR_C001_0063, sim::Access::Read, 1, sim::Fault::Once));
        const std::pair<SystemAccessor*, PowerSchemeManager*> param(&machine->accessor(), nullptr);
        window.reset(WindowFactory::createForSystem(machine->accessor(), param));
        ASSERT_NE(window, nullptr);
        if (GetParam().firmwareTables) {
            ASSERT_EQ(transitioner().corePStateTables()->front()->source, CorePStateTable::Pss);
        }
        boxes.clear();
    }

    // D18F3xDC[10:8] of every node.
    std::vector<uint32_t> pstateMaxVals() const
    {
        std::vector<uint32_t> fields;
        sim::Machine& m = machine->machine();
        for (int node = 0; node < m.nodeCount(); ++node)
            fields.push_back((m.peekNode(node, 3, 0xDC) & PSTATEMAXVAL_BITS) >> PSTATEMAXVAL_SHIFT);
        return fields;
    }

    SystemTransitioner& transitioner() const { return *window->tableController()->systemTransitioner(); }
    ConfigController* dialog() const { return window->tableController()->configController(); }
    RegisterSnapshot registers() const { return RegisterSnapshot(machine->machine()); }

    QComboBox* vidBox(int row) const
    {
        QWidget* shown = dialog()->findChild<PStateConfigController*>()->findChild<QStackedWidget*>()->currentWidget();
        QTableWidget* grid = shown->findChild<QTableWidget*>("m_pstateTable");
        for (int column = 0; column < grid->columnCount(); ++column) {
            const QString header = grid->horizontalHeaderItem(column)->text();
            if (header == "VID" || header == "CpuVid")
                return qobject_cast<QComboBox*>(grid->cellWidget(row, column));
        }
        return nullptr;
    }

    // What every box of the case shows, in order: check state or combo text.
    std::vector<std::string> shown() const
    {
        std::vector<std::string> texts;
        for (const Choice& choice : GetParam().choices) {
            if (choice.kind == Choice::Check) {
                for (QCheckBox* box : dialog()->findChildren<QCheckBox*>(choice.name))
                    texts.push_back(std::string(choice.name) + (box->isChecked() ? " on" : " off"));
            } else {
                for (QComboBox* box : dialog()->findChildren<QComboBox*>(choice.name))
                    texts.push_back(std::string(choice.name) + " " + box->currentText().toStdString());
            }
        }
        return texts;
    }

    void change(const Choice& choice)
    {
        if (choice.kind == Choice::Check) {
            const QList<QCheckBox*> found = dialog()->findChildren<QCheckBox*>(choice.name);
            ASSERT_FALSE(found.isEmpty()) << choice.name;
            for (QCheckBox* box : found) {
                ASSERT_TRUE(box->isEnabled()) << choice.name;
                box->click();
            }
            return;
        }
        const QList<QComboBox*> found = dialog()->findChildren<QComboBox*>(choice.name);
        ASSERT_FALSE(found.isEmpty()) << choice.name;
        for (QComboBox* box : found) {
            ASSERT_TRUE(box->isEnabled()) << choice.name;
            ASSERT_GT(box->count(), 1) << choice.name;
            const int other = box->currentIndex() == 0 ? 1 : 0;
            box->setCurrentIndex(other);
            emit box->activated(other);
            emit box->textActivated(box->itemText(other));
        }
    }

    // What a user does: changes the case's boxes (and, with editPState, a VID on row 1 of the
    // P-state page, which makes the tables custom), ticks every CPU and clicks Save CPUs. The
    // registers and boxes as the save left them.
    void chooseAndSave(bool editPState)
    {
        const RegisterSnapshot before = registers();
        for (const Choice& choice : GetParam().choices)
            change(choice);
        if (editPState) {
            QComboBox* vid = vidBox(1);
            ASSERT_NE(vid, nullptr);
            emit vid->textActivated(vid->itemText(vid->currentIndex() == 0 ? 1 : 0));
        }
        CPUTreeSelector* tree = dialog()->findChild<CPUTreeSelector*>("m_cpuSelector");
        for (const CPU* cpu : machine->accessor().topology()->cpus())
            tree->check(*cpu);
        dialog()->findChild<QPushButton*>("m_cpus_save")->click();
        ASSERT_TRUE(boxes.empty()) << boxes.front();
        saved = registers();
        savedBoxes = shown();
        // The choices reached the registers.
        ASSERT_FALSE(before.differencesTo(saved).empty());
    }

    std::string storedSource() const
    {
        return Configuration::instance().child("cpuSettings").child("pstateTable").index(0).child("source")
            .getValue<std::string>();
    }

    void fileSaveAs() { QMetaObject::invokeMethod(window.get(), "onSaveConfigAs"); }
    void fileOpen() { QMetaObject::invokeMethod(window.get(), "onLoadConfig"); }

    // Every register at the value the file holds, every box showing it, no box.
    void expectTheFile()
    {
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        const RegisterSnapshot now = registers();
        EXPECT_TRUE(saved.differencesTo(now).empty()) << saved.describeDifferencesTo(now);
        EXPECT_EQ(shown(), savedBoxes);
    }

    // The P-state registers and PstateMaxVal (D18F3xDC[10:8]) of a snapshot, by name.
    static std::map<std::string, uint64_t> pstatePartOf(const RegisterSnapshot& snapshot)
    {
        std::map<std::string, uint64_t> part;
        for (const auto& entry : snapshot.values()) {
            for (uint32_t msr = MSR_C001_0064; msr <= MSR_C001_006B; ++msr)
                if (endsWith(entry.first, " C001_" + hex4(msr)))
                    part[entry.first] = entry.second;
            if (endsWith(entry.first, " D18F3xDC"))
                part[entry.first + "[10:8]"] = (entry.second & PSTATEMAXVAL_BITS) >> PSTATEMAXVAL_SHIFT;
        }
        return part;
    }

    // "name: was -> now" for each P-state register and PstateMaxVal that differs.
    static std::string pstatePartDifferences(const RegisterSnapshot& was, const RegisterSnapshot& now)
    {
        const std::map<std::string, uint64_t> before = pstatePartOf(was);
        const std::map<std::string, uint64_t> after = pstatePartOf(now);
        std::ostringstream text;
        text << std::hex;
        for (const auto& entry : before) {
            const auto found = after.find(entry.first);
            if (found != after.end() && found->second == entry.second)
                continue;
            text << entry.first << ": " << entry.second << " -> ";
            if (found == after.end())
                text << "none";
            else
                text << found->second;
            text << "\n";
        }
        if (before.size() != after.size())
            text << "register count " << before.size() << " -> " << after.size() << "\n";
        return text.str();
    }

    // The saved registers with the P-state registers and PstateMaxVal (D18F3xDC[10:8]) as they
    // were at start-up: what a firmware load leaves.
    std::map<std::string, uint64_t> savedWithPStatePartOf(const RegisterSnapshot& atStart) const
    {
        std::map<std::string, uint64_t> expected = saved.values();
        for (const auto& entry : atStart.values()) {
            for (uint32_t msr = MSR_C001_0064; msr <= MSR_C001_006B; ++msr)
                if (endsWith(entry.first, " C001_" + hex4(msr)))
                    expected[entry.first] = entry.second;
            if (endsWith(entry.first, " D18F3xDC"))
                expected[entry.first] =
                    (expected[entry.first] & ~uint64_t(PSTATEMAXVAL_BITS)) | (entry.second & PSTATEMAXVAL_BITS);
        }
        EXPECT_NE(expected, saved.values());
        return expected;
    }

    void expectOnlyThePStatePartBack(const std::map<std::string, uint64_t>& expected,
                                     CorePStateTable::Source source = CorePStateTable::Pss)
    {
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        EXPECT_EQ(transitioner().corePStateTables()->front()->source, source);
        const RegisterSnapshot now = registers();
        for (const auto& entry : expected) {
            const auto found = now.values().find(entry.first);
            EXPECT_TRUE(found != now.values().end() && found->second == entry.second)
                << entry.first << ": expected " << std::hex << entry.second << ", holds "
                << (found == now.values().end() ? 0 : found->second) << std::dec;
        }
        EXPECT_EQ(now.values().size(), expected.size());
        EXPECT_EQ(shown(), savedBoxes);
    }

    QTableWidget* grid() const
    {
        QWidget* shown = dialog()->findChild<PStateConfigController*>()->findChild<QStackedWidget*>()->currentWidget();
        return shown->findChild<QTableWidget*>("m_pstateTable");
    }

    const CorePStateTable* tableOf(const CPU* cpu) const
    {
        for (const CorePStateTable* table : *transitioner().corePStateTables())
            if (table->cpu() == cpu)
                return table;
        return nullptr;
    }

    static const CorePState* stateAt(const CorePStateTable& table, int hardwareIndex)
    {
        for (const CorePState* pstate : table.pstates)
            if (pstate->hardwareIndex() == hardwareIndex)
                return pstate;
        return nullptr;
    }

    int runningHardwareIndex(int cpu) const { return CoreStatus(machine->machine(), cpu).hardwareIndex(); }

    // Every core is sent to the P-state of this hardware index, as a transition sends it.
    void sendCoresTo(int hardwareIndex)
    {
        for (const CPU* cpu : machine->accessor().topology()->cpus()) {
            const CorePStateTable* table = tableOf(cpu);
            ASSERT_NE(table, nullptr);
            const CorePState* target = stateAt(*table, hardwareIndex);
            ASSERT_NE(target, nullptr) << "hardware index " << hardwareIndex;
            ASSERT_TRUE(machine->machine().writeMsr(cpu->processorIndex, MSR_C001_0062,
                                                    static_cast<uint64_t>(target->softwareIndex())));
            int reads = 0;
            while (runningHardwareIndex(cpu->processorIndex) != hardwareIndex && ++reads < STATUS_READS) {
            }
            ASSERT_EQ(runningHardwareIndex(cpu->processorIndex), hardwareIndex);
        }
    }

    // Every core runs an enabled P-state of its rebuilt table, not above its node's
    // PstateMaxVal, at that P-state register's values.
    void expectEveryCoreOnARebuiltState() const
    {
        sim::Machine& m = machine->machine();
        for (const CPU* cpu : machine->accessor().topology()->cpus()) {
            SCOPED_TRACE("CPU " + std::to_string(cpu->processorIndex));
            const CorePStateTable* table = tableOf(cpu);
            ASSERT_NE(table, nullptr);
            const CoreStatus core(m, cpu->processorIndex);
            const int running = core.hardwareIndex();
            const CorePState* pstate = stateAt(*table, running);
            ASSERT_NE(pstate, nullptr) << "the core runs hardware P-state " << running << ", which no table shows";
            EXPECT_TRUE(pstate->isEnabled());
            EXPECT_EQ(core.softwareNumber(), static_cast<unsigned>(pstate->softwareIndex()));
            const int node = sim::PStateModel::nodeOf(m, cpu->processorIndex);
            const int maxVal = static_cast<int>((m.peekNode(node, 3, 0xDC) & PSTATEMAXVAL_BITS) >> PSTATEMAXVAL_SHIFT);
            EXPECT_LE(running, maxVal);
            EXPECT_NE(core.pstateRegister() & PSTATE_ENABLE, 0u);
            EXPECT_TRUE(core.runsItsRegisterValues())
                << "the core runs other values than its P-state register holds";
        }
    }

    // The user's choices and a changed VID saved to every CPU, then a load from the firmware
    // (the menu's _PSS and XPSS, a file naming "pss"): the P-state registers and PstateMaxVal
    // go back to their start-up values, every other register keeps the saved value.
    void loadFromTheFirmwareAfterASave()
    {
        enum Load { MenuPss, MenuXpss, FilePss };
        const char* const LOADS[] = {"Load PStates From > _PSS", "Load PStates From > XPSS", "a file naming pss"};
        for (const Load how : {MenuPss, MenuXpss, FilePss}) {
            SCOPED_TRACE(LOADS[how]);
            start();
            const RegisterSnapshot atStart = registers();
            chooseAndSave(true);
            const std::map<std::string, uint64_t> expected = savedWithPStatePartOf(atStart);

            if (how == FilePss) {
                Configuration::instance().child("cpuSettings").child("pstateTable").index(0).child("source")
                    .setValue<std::string>("pss");
                fileSaveAs();
                fileOpen();
            } else {
                window->findChild<QAction*>(how == MenuPss ? "m_action_loadPSS" : "m_action_loadXPSS")->trigger();
            }
            expectOnlyThePStatePartBack(expected, how == MenuXpss ? CorePStateTable::Xpss : CorePStateTable::Pss);
        }
    }

    ConnectWarningFilter connectWarnings{ACCEPTED_WARNINGS};
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<GridTestMachine> machine;
    std::unique_ptr<AppController> window;
    std::vector<std::string> boxes;
    RegisterSnapshot saved;
    std::vector<std::string> savedBoxes;
    bool unreadStartUpPState = false; // the read of CPU 1's P-state number fails once at start-up
};

// Changed settings saved, File > Save As (the tables keep their source: "auto"), File > Open
// in the same run.
TEST_P(FirmwareMachineLoad, AFileOpenedInTheSameRunKeepsEveryRegisterItHolds)
{
    start();
    chooseAndSave(false);
    fileSaveAs();
    ASSERT_EQ(storedSource(), "auto");
    fileOpen();
    expectTheFile();
}

// After a restart the machine holds its start-up values, and another P-state register: File >
// Open and -load bring back the file's, its P-state snapshot too.
TEST_P(FirmwareMachineLoad, AFileOpenedAfterARestartPutsEveryRegisterItHolds)
{
    start();
    chooseAndSave(false);
    fileSaveAs();
    ASSERT_EQ(storedSource(), "auto");
    for (const bool commandLine : {false, true}) {
        SCOPED_TRACE(commandLine ? "-load" : "File > Open");
        start(true);
        ASSERT_FALSE(saved.differencesTo(registers()).empty());
        if (commandLine)
            window->startWith({"vantrel", "-load", file});
        else
            fileOpen();
        expectTheFile();
    }
}

// Load PStates From > _PSS or XPSS, and a file naming "pss", put back only what the firmware
// tables describe: the P-state registers and PstateMaxVal as they were at start-up; every other
// saved register stays.
TEST_P(FirmwareMachineLoad, LoadingFromTheFirmwarePutsBackOnlyThePStateRegisters)
{
    loadFromTheFirmwareAfterASave();
}

std::string caseName(const ::testing::TestParamInfo<FirmwareCase>& info)
{
    std::string name = info.param.preset;
    for (char& ch : name)
        if (ch == '-')
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Profiles, FirmwareMachineLoad, ::testing::ValuesIn(CASES), caseName);
// The firmware capped PstateMaxVal below the highest enabled register at start-up: a file saved
// there opens as any other, the cap with it; a load from the firmware puts the cap back.
INSTANTIATE_TEST_SUITE_P(Capped, FirmwareMachineLoad, ::testing::ValuesIn(CAPPED_CASES), caseName);

class CappedFirmwareMachineLoad : public FirmwareMachineLoad
{
};

// Nobody chose another PstateMaxVal than the firmware's: a Save CPUs that changes no P-state,
// or only a VID, keeps the cap, and so does the file saved after it, opened in a new start by
// File > Open and by -load.
TEST_P(CappedFirmwareMachineLoad, AFileOpenedInANewStartKeepsTheCap)
{
    for (const bool editPState : {false, true}) {
        SCOPED_TRACE(editPState ? "a VID edited" : "no P-state edited");
        start();
        const std::vector<uint32_t> atStart = pstateMaxVals();
        chooseAndSave(editPState);
        EXPECT_EQ(pstateMaxVals(), atStart) << "after Save CPUs";
        fileSaveAs();
        for (const bool commandLine : {false, true}) {
            SCOPED_TRACE(commandLine ? "-load" : "File > Open");
            start();
            if (commandLine)
                window->startWith({"vantrel", "-load", file});
            else
                fileOpen();
            EXPECT_TRUE(boxes.empty()) << boxes.front();
            EXPECT_EQ(pstateMaxVals(), atStart);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, CappedFirmwareMachineLoad, ::testing::ValuesIn(CAPPED_CASES_AND_TALY), caseName);


class FirmwareLoadCores : public FirmwareMachineLoad
{
protected:
    enum Load { MenuPss, MenuXpss, FilePss, FileXpss };
    // Where the cores stand before the load: on the last row (a row added at the bottom where a
    // register is free, else the last row PstateMaxVal lets them select, with its VID changed),
    // on the P-state they ran at start-up with that row's VID changed, or on a row added at the
    // top (where a register is free), which moves every row below it to the next register.
    enum Row { Last, StartUp, Top };

    void editSaveAndSendCores(Row row)
    {
        const CPU* shown = machine->accessor().topology()->cpus().front();
        const int startUp = runningHardwareIndex(shown->processorIndex);
        const CorePStateTable* table = tableOf(shown);
        ASSERT_NE(table, nullptr);
        int edited = grid()->rowCount() - 1;
        if (row == Last && !GetParam().freeRegister) {
            // A VID edit keeps the cap the firmware set: the last row a core may select.
            const int node = sim::PStateModel::nodeOf(machine->machine(), shown->processorIndex);
            const int maxVal = static_cast<int>(pstateMaxVals()[static_cast<std::size_t>(node)]);
            while (edited > 0 && table->pstates[static_cast<std::size_t>(edited)]->hardwareIndex() > maxVal)
                --edited;
        }
        if (row == StartUp) {
            edited = -1;
            for (std::size_t r = 0; r < table->pstates.size(); ++r)
                if (table->pstates[r]->hardwareIndex() == startUp)
                    edited = static_cast<int>(r);
            ASSERT_GE(edited, 0);
        }
        if (row == Top || (row == Last && GetParam().freeRegister)) {
            QComboBox* insertPoint = grid()->parentWidget()->findChild<QComboBox*>("m_insertPoint");
            ASSERT_NE(insertPoint, nullptr);
            insertPoint->setCurrentIndex(row == Top ? 0 : insertPoint->count() - 1);
            grid()->parentWidget()->findChild<QPushButton*>("m_add")->click();
            ASSERT_TRUE(boxes.empty()) << boxes.front();
            edited = row == Top ? 0 : grid()->rowCount() - 1;
            qobject_cast<QCheckBox*>(grid()->cellWidget(edited, 0))->setChecked(true);
        } else {
            QComboBox* vid = vidBox(edited);
            ASSERT_NE(vid, nullptr);
            emit vid->textActivated(vid->itemText(vid->currentIndex() == 0 ? 1 : 0));
        }
        CPUTreeSelector* tree = dialog()->findChild<CPUTreeSelector*>("m_cpuSelector");
        for (const CPU* cpu : machine->accessor().topology()->cpus())
            tree->check(*cpu);
        dialog()->findChild<QPushButton*>("m_cpus_save")->click();
        ASSERT_TRUE(boxes.empty()) << boxes.front();
        const CorePStateTable* saved = tableOf(shown);
        ASSERT_NE(saved, nullptr);
        ASSERT_LT(static_cast<std::size_t>(edited), saved->pstates.size());
        // A boosted row (one added at the top) is no P-state a core can be asked for: the cores
        // go to the first row below it that is not boosted.
        std::size_t unboosted = static_cast<std::size_t>(edited);
        while (unboosted + 1 < saved->pstates.size() && saved->pstates[unboosted]->softwareIndex() < 0)
            ++unboosted;
        const int target = saved->pstates[unboosted]->hardwareIndex();
        if (clickGrid)
            clickCoresTo(target);
        else
            sendCoresTo(target);
    }

    // Every core column's cell of this hardware index is clicked in the main window's grid.
    void clickCoresTo(int hardwareIndex)
    {
        for (CoreController* column : window->tableController()->coreControllers()) {
            PStateButton* cell = nullptr;
            for (PStateButton* button : column->buttons())
                if (button->pstate()->hardwareIndex() == hardwareIndex)
                    cell = button;
            ASSERT_NE(cell, nullptr) << "hardware index " << hardwareIndex;
            cell->click();
            for (const CPU* cpu : *column->coreTransitioner()->cpus())
                ASSERT_EQ(runningHardwareIndex(cpu->processorIndex), hardwareIndex);
        }
    }

    bool clickGrid = false; // the cores go to the edited row by a click on its grid cell

    void load(Load how)
    {
        if (how == MenuPss || how == MenuXpss) {
            window->findChild<QAction*>(how == MenuPss ? "m_action_loadPSS" : "m_action_loadXPSS")->trigger();
            return;
        }
        Configuration::instance().child("cpuSettings").child("pstateTable").index(0).child("source")
            .setValue<std::string>(how == FilePss ? "pss" : "xpss");
        fileSaveAs();
        fileOpen();
    }
};

// The user changes a P-state that a core runs (or adds one and sends the cores there), saves
// it to every CPU, then loads P-states from the firmware: every core ends on an enabled state
// of the rebuilt table, at that state's register values.
TEST_P(FirmwareLoadCores, EveryCoreRunsAnEnabledStateOfTheRebuiltTable)
{
    const char* const LOADS[] = {"Load PStates From > _PSS", "Load PStates From > XPSS", "a file naming pss",
                                 "a file naming xpss"};
    for (const Row row : {Last, StartUp}) {
        for (const Load how : {MenuPss, MenuXpss, FilePss, FileXpss}) {
            SCOPED_TRACE(std::string(LOADS[how]) + (row == Last ? ", cores on the last row" : ", cores on the start-up row"));
            start();
            editSaveAndSendCores(row);
            if (HasFatalFailure())
                return;
            load(how);
            expectEveryCoreOnARebuiltState();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, FirmwareLoadCores, ::testing::ValuesIn(CORE_CASES), caseName);

// The machines of each family's backup, for a core whose start-up P-state was not read.
const FirmwareCase UNREAD_CORE_CASES[] = {
    {"vesk-acpi", {}},
    {"sorn-acpi", {}, true},
    {"pirk-acpi", {}, true},
    {"cadi-acpi", {}, true},
    {"mure-acpi", {}},
    {"taly-fmax", {}, true},
    {"cadi-acpi-capped", {}, true},
    {"vesk", {}, false, false},
};

class FirmwareLoadUnreadCore : public FirmwareLoadCores
{
protected:
    std::vector<std::string> linesOf(const CapturedDebugLog& log, const std::string& part) const
    {
        std::vector<std::string> found;
        for (const std::string& line : log.lines())
            if (line.find(part) != std::string::npos)
                found.push_back(line);
        return found;
    }
};

// The read of CPU 1's P-state number fails once at start-up, which the log says. The user adds
// a row (or changes the last one), saves it to every CPU and sends the cores there, then loads
// P-states from the firmware: CPU 1 too ends on an enabled state of the rebuilt table, within
// PstateMaxVal, and the log names the state it was asked for.
TEST_P(FirmwareLoadUnreadCore, ACoreWhoseStartUpPStateWasNotReadRunsAnEnabledStateOfTheRebuiltTable)
{
    const char* const LOADS[] = {"Load PStates From > _PSS", "Load PStates From > XPSS", "a file naming pss",
                                 "a file naming xpss"};
    for (const Load how : {MenuPss, FilePss}) {
        SCOPED_TRACE(LOADS[how]);
        unreadStartUpPState = true;
        // The window of the round before ends here: its restore at exit says what it asked of
        // CPU 1 in a log of its own.
        window.reset();
        CapturedDebugLog log;
        start();
        machine->machine().clearFaults();
        const CPU* second = machine->accessor().topology()->cpus().at(1);
        ASSERT_EQ(second->processorIndex, 1);
        const std::string name = "CPU " + std::to_string(second->apicId) + " ";
        EXPECT_EQ(linesOf(log, "Start-up P-state of " + name + "not read").size(), 1u);
        editSaveAndSendCores(Last);
        if (HasFatalFailure())
            return;
        load(how);
        expectEveryCoreOnARebuiltState();
        const std::vector<std::string> said = linesOf(log, name + "has no start-up P-state");
        ASSERT_EQ(said.size(), 1u);
        const std::string running = "hardware P-state " + std::to_string(runningHardwareIndex(1)) + " ";
        EXPECT_NE(said.front().find(running), std::string::npos) << said.front();
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, FirmwareLoadUnreadCore, ::testing::ValuesIn(UNREAD_CORE_CASES), caseName);

// The user's P-state change saved to every CPU, then a table load that rewrites the registers
// (from the firmware, a failed one where the machine has no firmware tables, from the fused
// registers) and Load PStates From > MSRs, so that the file names the registers: the file
// saved then brings back, in a new start, every register as it stood at the save (all 64 bits,
// the currents of the rows an Add at the top moved too), never the values of the earlier Save
// CPUs.
class FileSavedAfterATableLoad : public FirmwareLoadCores
{
};

TEST_P(FileSavedAfterATableLoad, OpensInANewStartWithTheRegistersAsTheyWereSaved)
{
    enum TableLoad { Pss, Xpss, Fused, Msrs };
    const char* const ACTIONS[] = {"m_action_loadPSS", "m_action_loadXPSS", "m_action_loadFused",
                                   "m_action_loadMSRs"};
    const char* const EDITS[] = {" after an Add (or the last VID)", " after a VID edit", " after an Add at the top"};
    for (const Row row : {StartUp, Last, Top}) {
        if (row == Top && !GetParam().freeRegister)
            continue;
        for (const TableLoad how : {Pss, Xpss, Fused, Msrs}) {
            SCOPED_TRACE(std::string(ACTIONS[how]) + EDITS[row]);
            start();
            editSaveAndSendCores(row);
            if (HasFatalFailure())
                return;
            window->findChild<QAction*>(ACTIONS[how])->trigger();
            if (how != Msrs)
                window->findChild<QAction*>(ACTIONS[Msrs])->trigger();
            boxes.clear();
            saved = registers();
            fileSaveAs();
            for (const bool commandLine : {false, true}) {
                SCOPED_TRACE(commandLine ? "-load" : "File > Open");
                start();
                if (commandLine)
                    window->startWith({"vantrel", "-load", file});
                else
                    fileOpen();
                EXPECT_TRUE(boxes.empty()) << boxes.front();
                EXPECT_EQ(pstatePartDifferences(saved, registers()), "");
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, FileSavedAfterATableLoad,
                         ::testing::Values(FirmwareCase{"vesk", {}, false, false}, FirmwareCase{"vesk-acpi", {}},
                                           FirmwareCase{"cadi-acpi-capped", {}, true},
                                           FirmwareCase{"cadi", {}, true, false}, FirmwareCase{"pirk", {}, true, false},
                                           FirmwareCase{"vesk-gfx", {}, true, false},
                                           FirmwareCase{"sorn-acpi-capped", {}, true}),
                         caseName);

class TalyMeasurementMode : public FirmwareMachineLoad
{
};

// Taly's power measurement mode reloads the firmware tables when it goes off: the transition
// settings saved in the session stay, the P-state registers go back as the menu load puts them.
TEST_P(TalyMeasurementMode, GoingOffPutsBackOnlyThePStateRegisters)
{
    start();
    const RegisterSnapshot atStart = registers();
    chooseAndSave(true);
    const std::map<std::string, uint64_t> expected = savedWithPStatePartOf(atStart);

    QAction* mode = window->findChild<QAction*>("m_action_powerMeasurementMode");
    mode->setChecked(true);
    mode->setChecked(false);
    expectOnlyThePStatePartBack(expected);
    expectEveryCoreOnARebuiltState();
}

INSTANTIATE_TEST_SUITE_P(Taly, TalyMeasurementMode,
                         ::testing::Values(FirmwareCase{"taly-fmax",
                                                        {{Choice::Combo, "m_vsSlamTime"},
                                                         {Choice::Combo, "m_altVidSlamTime"}}},
                                           FirmwareCase{"taly-fmax-capped",
                                                        {{Choice::Combo, "m_vsSlamTime"},
                                                         {Choice::Combo, "m_altVidSlamTime"}}}),
                         caseName);


// The user adds a row at the bottom where a register is free (else changes the last row a
// core may select), saves it to every CPU and clicks the row's cell of every core column, then
// closes the program with Restore Registers on: every core runs the P-state it ran at start-up,
// an enabled one within PstateMaxVal, at that register's values, also where the restore
// disabled the row the cores ran.
class RestoreAtCloseCores : public FirmwareLoadCores
{
};

TEST_P(RestoreAtCloseCores, EveryCoreEndsOnItsStartUpPState)
{
    start();
    ASSERT_TRUE(window->findChild<QAction*>("m_action_restoreRegisters")->isChecked());
    sim::Machine& m = machine->machine();
    std::vector<int> startUp;
    for (int cpu = 0; cpu < m.cpuCount(); ++cpu)
        startUp.push_back(runningHardwareIndex(cpu));
    clickGrid = true;
    editSaveAndSendCores(Last);
    if (HasFatalFailure())
        return;
    window.reset();
    for (int cpu = 0; cpu < m.cpuCount(); ++cpu) {
        SCOPED_TRACE("CPU " + std::to_string(cpu));
        const CoreStatus core(m, cpu);
        const int node = sim::PStateModel::nodeOf(m, cpu);
        const int maxVal = static_cast<int>((m.peekNode(node, 3, 0xDC) & PSTATEMAXVAL_BITS) >> PSTATEMAXVAL_SHIFT);
        EXPECT_EQ(core.hardwareIndex(), startUp[static_cast<std::size_t>(cpu)]);
        EXPECT_NE(core.pstateRegister() & PSTATE_ENABLE, 0u) << "the core runs a disabled register";
        EXPECT_LE(core.hardwareIndex(), maxVal);
        EXPECT_TRUE(core.runsItsRegisterValues()) << "the core runs other values than its P-state register holds";
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, RestoreAtCloseCores,
                         ::testing::Values(FirmwareCase{"vesk", {}, false, false}, FirmwareCase{"taly", {}, true, false},
                                           FirmwareCase{"sorn", {}, true, false}, FirmwareCase{"pirk", {}, true, false},
                                           FirmwareCase{"pirk2", {}, true, false}, FirmwareCase{"cadi", {}, true, false},
                                           FirmwareCase{"cadi-2node", {}, true, false},
                                           FirmwareCase{"mure", {}, false, false}, FirmwareCase{"cadi-acpi", {}, true},
                                           FirmwareCase{"taly-fmax", {}, true}),
                         caseName);


// A write that disables the P-state the cores run, or puts it above PstateMaxVal, sends them on:
// the user deletes the cores' row and saves it to every CPU, loads a table that does not hold
// their row (Fused where the window offers it, else _PSS, which on a machine without firmware
// tables puts the start-up registers back), or opens a file saved without their row.
// Every core then runs an enabled P-state of the table within PstateMaxVal, with Restore
// Registers on and off, and also after the close with it off. After a
// delete the cores run the row now at the deleted row's place, else the last one they may
// select, and the log names each core and that P-state.
class CoresLeaveAnUnselectableState : public FirmwareLoadCores
{
protected:
    enum Write { DeleteTheirRow, TableLoad, FileLoad };

    // The row of the shown CPU's table at position row, removed on the P-state page and saved
    // to every CPU.
    void deleteRowAndSave(int row)
    {
        grid()->clearSelection();
        grid()->selectionModel()->select(grid()->model()->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        grid()->parentWidget()->findChild<QPushButton*>("m_delete")->click();
        ASSERT_TRUE(boxes.empty()) << boxes.front();
        CPUTreeSelector* tree = dialog()->findChild<CPUTreeSelector*>("m_cpuSelector");
        for (const CPU* cpu : machine->accessor().topology()->cpus())
            tree->check(*cpu);
        dialog()->findChild<QPushButton*>("m_cpus_save")->click();
        ASSERT_TRUE(boxes.empty()) << boxes.front();
    }

    // The rows of the shown CPU's table that a core may select: not boosted, within PstateMaxVal.
    std::vector<int> selectableRows() const
    {
        const CPU* shown = machine->accessor().topology()->cpus().front();
        const CorePStateTable* table = tableOf(shown);
        const int maxVal = static_cast<int>(pstateMaxVals()[0]);
        std::vector<int> rows;
        for (std::size_t r = 0; table && r < table->pstates.size(); ++r)
            if (table->pstates[r]->softwareIndex() >= 0 && table->pstates[r]->hardwareIndex() <= maxVal)
                rows.push_back(static_cast<int>(r));
        return rows;
    }
    int lastSelectableRow() const
    {
        const std::vector<int> rows = selectableRows();
        return rows.empty() ? -1 : rows.back();
    }

    int hardwareIndexAtRow(int row) const
    {
        const CorePStateTable* table = tableOf(machine->accessor().topology()->cpus().front());
        return table->pstates.at(static_cast<std::size_t>(row))->hardwareIndex();
    }

    // Every core runs an enabled P-state register within its node's PstateMaxVal (withTable: one
    // its table shows).
    void expectEveryCoreOnASelectableState(bool withTable) const
    {
        sim::Machine& m = machine->machine();
        for (const CPU* cpu : machine->accessor().topology()->cpus()) {
            SCOPED_TRACE("CPU " + std::to_string(cpu->processorIndex));
            const CoreStatus core(m, cpu->processorIndex);
            const int running = core.hardwareIndex();
            const int node = sim::PStateModel::nodeOf(m, cpu->processorIndex);
            const int maxVal = static_cast<int>((m.peekNode(node, 3, 0xDC) & PSTATEMAXVAL_BITS) >> PSTATEMAXVAL_SHIFT);
            EXPECT_NE(core.pstateRegister() & PSTATE_ENABLE, 0u) << "the core runs disabled hardware P-state " << running;
            EXPECT_LE(running, maxVal);
            if (!withTable)
                continue;
            const CorePStateTable* table = tableOf(cpu);
            ASSERT_NE(table, nullptr);
            const CorePState* pstate = stateAt(*table, running);
            ASSERT_NE(pstate, nullptr) << "the core runs hardware P-state " << running << ", which no table shows";
            EXPECT_TRUE(pstate->isEnabled());
        }
    }

    // The cores on the first or the last row they may select, that row deleted and saved: every
    // core runs the row now at that place, else the last selectable one.
    void deleteTheCoresRow(bool first, const CapturedDebugLog& log)
    {
        const std::vector<int> rows = selectableRows();
        ASSERT_GE(rows.size(), 2u);
        const int row = first ? rows.front() : rows.back();
        clickCoresTo(hardwareIndexAtRow(row));
        if (HasFatalFailure())
            return;
        deleteRowAndSave(row);
        if (HasFatalFailure())
            return;
        const int last = lastSelectableRow();
        const int expected = hardwareIndexAtRow(std::min(row, last));
        for (const CPU* cpu : machine->accessor().topology()->cpus()) {
            SCOPED_TRACE("CPU " + std::to_string(cpu->processorIndex));
            EXPECT_EQ(runningHardwareIndex(cpu->processorIndex), expected);
            bool named = false;
            for (const std::string& line : log.lines())
                named = named || (line.find("CPU " + std::to_string(cpu->apicId) + " ") != std::string::npos
                                  && line.find("hardware P-state " + std::to_string(expected)) != std::string::npos);
            EXPECT_TRUE(named) << "no log line names the core and hardware P-state " << expected;
        }
    }

    // A file saved after the last selectable row was deleted, then a new start with the cores on
    // that row, and File > Open.
    void openAFileWithoutTheCoresRow(bool restoreRegisters)
    {
        start();
        const int row = lastSelectableRow();
        ASSERT_GE(row, 0);
        const int theirs = hardwareIndexAtRow(row);
        deleteRowAndSave(row);
        if (HasFatalFailure())
            return;
        fileSaveAs();
        start();
        window->findChild<QAction*>("m_action_restoreRegisters")->setChecked(restoreRegisters);
        clickCoresTo(theirs);
        if (HasFatalFailure())
            return;
        fileOpen();
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }

    // A row added at the bottom where a register is free, the row above it deleted, saved to
    // every CPU, the cores on the last row; then the table load the window offers that rewrites
    // the registers, which holds the deleted row again and not the added one.
    void loadATableWithoutTheirRow()
    {
        if (GetParam().freeRegister) {
            QComboBox* insertPoint = grid()->parentWidget()->findChild<QComboBox*>("m_insertPoint");
            ASSERT_NE(insertPoint, nullptr);
            insertPoint->setCurrentIndex(insertPoint->count() - 1);
            grid()->parentWidget()->findChild<QPushButton*>("m_add")->click();
            ASSERT_TRUE(boxes.empty()) << boxes.front();
            qobject_cast<QCheckBox*>(grid()->cellWidget(grid()->rowCount() - 1, 0))->setChecked(true);
        }
        deleteRowAndSave(grid()->rowCount() - 2);
        if (HasFatalFailure())
            return;
        clickCoresTo(hardwareIndexAtRow(grid()->rowCount() - 1));
        if (HasFatalFailure())
            return;
        QAction* fused = window->findChild<QAction*>("m_action_loadFused");
        if (fused && fused->isVisible())
            fused->trigger();
        else
            window->findChild<QAction*>("m_action_loadPSS")->trigger();
        boxes.clear();
    }
};

TEST_P(CoresLeaveAnUnselectableState, EveryCoreRunsAnEnabledPStateWithinPstateMaxVal)
{
    const char* const WRITES[] = {"their row deleted, Save CPUs", "a table load", "File > Open"};
    clickGrid = true;
    for (const Write write : {DeleteTheirRow, TableLoad, FileLoad}) {
        for (const bool restoreRegisters : {true, false}) {
            const std::vector<bool> rows = write == DeleteTheirRow ? std::vector<bool>{false, true} : std::vector<bool>{false};
            for (const bool first : rows) {
                SCOPED_TRACE(std::string(WRITES[write]) + (first ? " (the first row)" : "")
                             + (restoreRegisters ? ", Restore Registers on" : ", Restore Registers off"));
                window.reset();
                CapturedDebugLog log;
                if (write == FileLoad) {
                    openAFileWithoutTheCoresRow(restoreRegisters);
                } else {
                    start();
                    window->findChild<QAction*>("m_action_restoreRegisters")->setChecked(restoreRegisters);
                    if (write == DeleteTheirRow)
                        deleteTheCoresRow(first, log);
                    else
                        loadATableWithoutTheirRow();
                }
                if (HasFatalFailure())
                    return;
                expectEveryCoreOnASelectableState(true);
                window.reset();
                SCOPED_TRACE("after the close");
                expectEveryCoreOnASelectableState(false);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, CoresLeaveAnUnselectableState,
                         ::testing::Values(FirmwareCase{"vesk", {}, false, false},
                                           FirmwareCase{"vesk-gfx", {}, true, false},
                                           FirmwareCase{"taly", {}, true, false}, FirmwareCase{"sorn", {}, true, false},
                                           FirmwareCase{"pirk", {}, true, false}, FirmwareCase{"pirk2", {}, true, false},
                                           FirmwareCase{"cadi", {}, true, false},
                                           FirmwareCase{"cadi-2node", {}, true, false},
                                           FirmwareCase{"mure", {}, false, false}),
                         caseName);
// Pirk's page writes up to eight P-state registers, C001_0064 to C001_006B: rows added at the
// bottom up to eight, or the last register's row ticked among the disabled ones shown, saved to
// every CPU. A close with Restore Registers on, and a load from the firmware, put every P-state
// register and PstateMaxVal back as they were at start-up.
class PirkRegistersRestored : public FirmwareMachineLoad
{
protected:
    enum Edit { AddUpToEight, TickTheLastDisabledRow };

    void editAndSave(Edit edit)
    {
        if (edit == AddUpToEight) {
            QComboBox* insertPoint = grid()->parentWidget()->findChild<QComboBox*>("m_insertPoint");
            ASSERT_NE(insertPoint, nullptr);
            while (grid()->rowCount() < MAX_ROWS) {
                const int rows = grid()->rowCount();
                insertPoint->setCurrentIndex(insertPoint->count() - 1);
                grid()->parentWidget()->findChild<QPushButton*>("m_add")->click();
                ASSERT_TRUE(boxes.empty()) << boxes.front();
                ASSERT_EQ(grid()->rowCount(), rows + 1);
                qobject_cast<QCheckBox*>(grid()->cellWidget(rows, 0))->setChecked(true);
            }
        } else {
            window->findChild<QAction*>("m_action_displayDisabledPStates")->setChecked(true);
            // The firmware tables list enabled P-states only: the registers' table shows them all.
            if (GetParam().firmwareTables)
                window->findChild<QAction*>("m_action_loadMSRs")->trigger();
            ASSERT_EQ(grid()->rowCount(), MAX_ROWS);
            QCheckBox* enable = qobject_cast<QCheckBox*>(grid()->cellWidget(MAX_ROWS - 1, 0));
            ASSERT_FALSE(enable->isChecked());
            enable->setChecked(true);
        }
        CPUTreeSelector* tree = dialog()->findChild<CPUTreeSelector*>("m_cpuSelector");
        for (const CPU* cpu : machine->accessor().topology()->cpus())
            tree->check(*cpu);
        dialog()->findChild<QPushButton*>("m_cpus_save")->click();
        ASSERT_TRUE(boxes.empty()) << boxes.front();
    }

    static constexpr int MAX_ROWS = 8;
};

TEST_P(PirkRegistersRestored, EveryPStateRegisterGoesBack)
{
    const char* const EDITS[] = {"rows added up to eight", "the last disabled row ticked"};
    for (const Edit edit : {AddUpToEight, TickTheLastDisabledRow}) {
        const std::vector<bool> firmwareLoads =
            GetParam().firmwareTables ? std::vector<bool>{false, true} : std::vector<bool>{false};
        for (const bool firmwareLoad : firmwareLoads) {
            SCOPED_TRACE(std::string(EDITS[edit]) + (firmwareLoad ? ", Load PStates From > _PSS" : ", a close"));
            start();
            const RegisterSnapshot atStart = registers();
            editAndSave(edit);
            if (HasFatalFailure())
                return;
            const std::string last = "C001_006B";
            ASSERT_NE(pstatePartDifferences(atStart, registers()).find(last), std::string::npos)
                << pstatePartDifferences(atStart, registers());
            if (firmwareLoad) {
                window->findChild<QAction*>("m_action_loadPSS")->trigger();
                EXPECT_EQ(pstatePartDifferences(atStart, registers()), "") << "after the load";
            }
            window.reset();
            EXPECT_EQ(pstatePartDifferences(atStart, registers()), "") << "after the close";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, PirkRegistersRestored,
                         ::testing::Values(FirmwareCase{"pirk", {}, true, false}, FirmwareCase{"pirk2", {}, true, false},
                                           FirmwareCase{"pirk-acpi", {}, true}),
                         caseName);

} // namespace
