// What the P-state tables show after File > Open: a file that restores the registers (every
// file saved at start-up says "auto") or changes the boosted count leaves page, grid and
// driver on what the registers hold; on a Taly machine with the FMax workaround a file naming
// the sources its window hides keeps the tables. Loads from the menu or a file whose reads
// fail: a register that cannot be read fails a fused or MSR load, and a failed firmware load
// shows the registers it restored.

#include "app/Configuration.h"
#include "app/ConfigurationFile.h"
#include "app/FamilyFactory.h"
#include "features/BoostSettingsConfig.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsParams.h"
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
#include "lowlevel/ToolsInterface.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "tests/transition/CapturedLog.h"
#include "transition/CoreTransitioner.h"
#include "transition/SystemTransitioner.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
typedef FamilyFactory<AppController, std::pair<SystemAccessor*, PowerSchemeManager*>> WindowFactory;

constexpr uint32_t MSR_C001_0064 = 0xC0010064u;
constexpr uint32_t MSR_C001_006B = 0xC001006Bu;
constexpr int F3 = 3;
constexpr uint16_t D18F3xDC = 0xDC;
constexpr unsigned PSTATEMAXVAL_SHIFT = 8;
constexpr uint32_t PSTATEMAXVAL_MASK = 0x7;
constexpr int F4 = 4;
constexpr uint16_t D18F4x15C = 0x15C;
constexpr uint32_t NUMBOOSTSTATES_MASK = 0x1Cu; // D18F4x15C[4:2]
constexpr unsigned NUMBOOSTSTATES_SHIFT = 2;

// One P-state as page, grid and driver take it from a table.
struct Row
{
    int hardwareIndex, softwareIndex;
    bool enabled;
    int fid, did, vid;
    bool operator==(const Row& o) const
    {
        return hardwareIndex == o.hardwareIndex && softwareIndex == o.softwareIndex && enabled == o.enabled
               && fid == o.fid && did == o.did && vid == o.vid;
    }
};

std::ostream& operator<<(std::ostream& out, const Row& r)
{
    return out << "{hw" << r.hardwareIndex << " sw" << r.softwareIndex << " en" << r.enabled << " fid" << r.fid
               << " did" << r.did << " vid" << r.vid << "}";
}

class ConfigLoadTables : public ::testing::Test
{
protected:
    ConfigLoadTables()
    {
        qRegisterMetaType<CorePStateTable::CorePStateTableList*>("CorePStateTable::CorePStateTableList*");
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes.push_back(request.title.toStdString() + ": " + request.text.toStdString());
            return MessageBoxes::defaultAnswer(request);
        });
    }

    ~ConfigLoadTables() override
    {
        window.reset();
        machine.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
    }

    // The window as the entry point makes it; prepare runs on the machine before.
    void make(const char* preset, const std::function<void(sim::Machine&)>& prepare = nullptr)
    {
        window.reset();
        machine.reset();
        machine.reset(new GridTestMachine(QString::fromLatin1(preset)));
        if (prepare)
            prepare(machine->machine());
        const std::pair<SystemAccessor*, PowerSchemeManager*> param(&machine->accessor(), nullptr);
        window.reset(WindowFactory::createForSystem(machine->accessor(), param));
        ASSERT_NE(window, nullptr);
        transitioner().setLogFilePath("");
        boxes.clear();
    }

    SystemTransitioner& transitioner() const { return *window->tableController()->systemTransitioner(); }
    ConfigController* dialog() const { return window->tableController()->configController(); }
    QTableWidget* pageGrid() const
    {
        QWidget* shown = dialog()->findChild<PStateConfigController*>()->findChild<QStackedWidget*>()->currentWidget();
        return shown->findChild<QTableWidget*>("m_pstateTable");
    }
    QComboBox* vidBox(int row) const
    {
        QTableWidget* grid = pageGrid();
        for (int column = 0; column < grid->columnCount(); ++column) {
            const QString header = grid->horizontalHeaderItem(column)->text();
            if (header == "VID" || header == "CpuVid")
                return qobject_cast<QComboBox*>(grid->cellWidget(row, column));
        }
        return nullptr;
    }

    // C001_0064..6B of every CPU, then PstateMaxVal (D18F3xDC[10:8]) of every node.
    std::vector<uint64_t> registers() const
    {
        sim::Machine& m = machine->machine();
        std::vector<uint64_t> values;
        for (int cpu = 0; cpu < m.cpuCount(); ++cpu)
            for (uint32_t reg = MSR_C001_0064; reg <= MSR_C001_006B; ++reg)
                values.push_back(m.peekMsr(cpu, reg));
        for (int node = 0; node < m.nodeCount(); ++node)
            values.push_back((m.peekNode(node, F3, D18F3xDC) >> PSTATEMAXVAL_SHIFT) & PSTATEMAXVAL_MASK);
        return values;
    }

    // Every table's P-states as the window holds them (grid and driver read these).
    std::vector<Row> rows() const
    {
        std::vector<Row> all;
        for (const CorePStateTable* table : *transitioner().corePStateTables())
            for (const CorePState* p : table->pstates)
                all.push_back(Row{p->hardwareIndex(), p->softwareIndex(), p->isEnabled(), p->fid(), p->did(), p->vid()});
        return all;
    }

    // The page's own rows: the name in the row header and the VID shown.
    std::vector<std::string> pageRows() const
    {
        std::vector<std::string> shown;
        QTableWidget* grid = pageGrid();
        for (int row = 0; row < grid->rowCount(); ++row)
            shown.push_back(grid->verticalHeaderItem(row)->text().toStdString() + " "
                            + vidBox(row)->currentText().toStdString());
        return shown;
    }

    // An edit of the page as a user makes it: another VID on row 1, every CPU ticked, Save.
    void editAndSave()
    {
        QComboBox* box = vidBox(1);
        ASSERT_NE(box, nullptr);
        const QString other = box->itemText(box->currentIndex() == 0 ? 1 : 0);
        emit box->textActivated(other);
        CPUTreeSelector* tree = dialog()->findChild<CPUTreeSelector*>("m_cpuSelector");
        for (const CPU* cpu : machine->accessor().topology()->cpus())
            tree->check(*cpu);
        dialog()->findChild<QPushButton*>("m_cpus_save")->click();
    }

    // File > Open: the file is loaded and committed, then the window hears of it.
    void open(const QString& file)
    {
        ASSERT_TRUE(ConfigurationFile().load(file, true));
        emit window->configLoaded();
    }

    QTemporaryDir dir;
    std::unique_ptr<GridTestMachine> machine;
    std::unique_ptr<AppController> window;
    std::vector<std::string> boxes;
};

// After a page edit and Save, File > Open of the file saved at start-up puts the registers
// back as they were, and the tables and the page show them again.
TEST_F(ConfigLoadTables, AnAutoFileShowsTheRegistersItRestored)
{
    const QString file = dir.filePath("startup.vnx");
    for (const char* preset : {"vesk", "vesk-acpi", "vesk-gfx", "sorn", "pirk", "pirk2", "cadi", "mure"}) {
        SCOPED_TRACE(preset);
        make(preset);
        ConfigurationFile().save(file);
        const std::vector<uint64_t> atStart = registers();
        const std::vector<Row> shown = rows();
        const std::vector<std::string> onPage = pageRows();

        editAndSave();
        ASSERT_NE(registers(), atStart);
        ASSERT_NE(pageRows(), onPage);

        open(file);
        EXPECT_EQ(registers(), atStart);
        EXPECT_EQ(rows(), shown);
        EXPECT_EQ(pageRows(), onPage);
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }
}

// A file whose boosted count differs from the one the tables were built with: the tables are
// indexed by the file's count (Pb0 first), the registers stay as they are. (Mure keeps no
// boost settings in a file.)
TEST_F(ConfigLoadTables, AFileWithAnotherBoostedCountIndexesTheTablesAgain)
{
    struct Case
    {
        const char* preset;
        const char* word;
    };
    const QString file = dir.filePath("boosted.vnx");
    for (const Case& c : {Case{"vesk", "auto"}, Case{"vesk", "bogus"}, Case{"sorn", "auto"},
                          Case{"cadi", "auto"}}) {
        SCOPED_TRACE(std::string(c.preset) + " " + c.word);
        // The machine runs with no boosted state; the file names the preset's own count.
        unsigned boosted = 0;
        make(c.preset, [&boosted](sim::Machine& m) {
            const uint32_t boost = m.peekNode(0, F4, D18F4x15C);
            boosted = (boost & NUMBOOSTSTATES_MASK) >> NUMBOOSTSTATES_SHIFT;
            m.pokeNode(0, F4, D18F4x15C, boost & ~NUMBOOSTSTATES_MASK);
        });
        ASSERT_GT(boosted, 0u);
        ASSERT_EQ(rows().front().softwareIndex, 0);
        Configuration::instance().child("cpuSettings").child("pstateTable").index(0).child("source")
            .setValue<std::string>(c.word);
        BoostSettingsConfig::node(0, "NumBoostStates").setValue<unsigned int>(boosted);
        ConfigurationFile().save(file);
        std::vector<uint64_t> expectedRegisters = registers();
        std::vector<Row> expected = rows();
        for (Row& row : expected)
            row.softwareIndex = row.hardwareIndex - static_cast<int>(boosted);

        open(file);
        EXPECT_EQ((machine->machine().peekNode(0, F4, D18F4x15C) & NUMBOOSTSTATES_MASK) >> NUMBOOSTSTATES_SHIFT,
                  boosted);
        EXPECT_EQ(registers(), expectedRegisters);
        EXPECT_EQ(rows(), expected);
        EXPECT_EQ(pageRows().front().substr(0, 10), "PState Pb0");
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }
}

// The FMax workaround spoils the order of the P-states read from the registers or the fused
// values, which the window hides: a file naming them keeps the tables and says why in the log.
TEST_F(ConfigLoadTables, TalyWithTheFMaxWorkaroundKeepsTheTablesForTheHiddenSources)
{
    struct Case
    {
        const char* preset;
        const char* word;
        bool kept;
    };
    const QString file = dir.filePath("taly.vnx");
    for (const Case& c : {Case{"taly-fmax", "msr", true}, Case{"taly-fmax", "fused", true},
                          Case{"taly", "msr", false}, Case{"taly", "fused", false}}) {
        SCOPED_TRACE(std::string(c.preset) + " " + c.word);
        make(c.preset);
        const CorePStateTable::Source started = transitioner().corePStateTables()->front()->source;
        const std::vector<Row> shown = rows();
        const std::vector<uint64_t> atStart = registers();
        Configuration::instance().child("cpuSettings").child("pstateTable").index(0).child("source")
            .setValue<std::string>(c.word);
        ConfigurationFile().save(file);

        CapturedDebugLog log;
        open(file);
        int why = 0;
        for (const std::string& line : log.lines())
            why += line.find("FMax workaround") != std::string::npos ? 1 : 0;
        const CorePStateTable::Source now = transitioner().corePStateTables()->front()->source;
        if (c.kept) {
            EXPECT_EQ(now, started);
            EXPECT_EQ(rows(), shown);
            EXPECT_EQ(registers(), atStart);
            EXPECT_EQ(why, 1);
        } else {
            EXPECT_EQ(CorePStateTable::sourceWord(now), c.word);
            EXPECT_EQ(why, 0);
        }
        EXPECT_TRUE(boxes.empty()) << boxes.front();
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Loads whose reads fail

namespace
{
constexpr uint16_t D18F4x1E0 = 0x1E0;  // first fused P-state register
constexpr uint64_t VID_LOW_BIT = 1ull << 9;
constexpr uint32_t FUSED_ENABLE = 1u << 27;  // D18F4x1E0..1FC[27]

enum class Trigger { Menu, File };

const char* triggerName(Trigger trigger)
{
    return trigger == Trigger::Menu ? "menu" : "file";
}

const char* errorText(CorePStateTable::Source source)
{
    switch (source) {
    case CorePStateTable::Pss: return "Could not load PStates from PSS";
    case CorePStateTable::Xpss: return "Could not load PStates from XPSS";
    case CorePStateTable::Msr: return "Could not load PStates from MSRs";
    default: return "Could not load PStates from Fused Data";
    }
}

const char* menuAction(CorePStateTable::Source source)
{
    switch (source) {
    case CorePStateTable::Pss: return "m_action_loadPSS";
    case CorePStateTable::Xpss: return "m_action_loadXPSS";
    case CorePStateTable::Msr: return "m_action_loadMSRs";
    default: return "m_action_loadFused";
    }
}

class LoadReadFaults : public ConfigLoadTables
{
protected:
    unsigned pstateMaxVal(int node = 0) const
    {
        return (machine->machine().peekNode(node, F3, D18F3xDC) >> PSTATEMAXVAL_SHIFT) & PSTATEMAXVAL_MASK;
    }

    // What a fresh read of the P-state registers gives, as rows() gives the window's tables.
    std::vector<Row> registerRows() const
    {
        std::unique_ptr<CorePStateTable::CorePStateTableList> read(
            FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
                machine->accessor(),
                CorePStateTableListFactoryParam(&machine->accessor(), CorePStateTable::Msr, true, false)));
        std::vector<Row> all;
        if (read)
            for (const CorePStateTable* table : *read)
                for (const CorePState* p : table->pstates)
                    all.push_back(Row{p->hardwareIndex(), p->softwareIndex(), p->isEnabled(), p->fid(), p->did(),
                                      p->vid()});
        return all;
    }

    // Grid and driver hold the window's present tables.
    bool gridAndDriverFollowTheTables() const
    {
        const CorePStateTable::CorePStateTableList& tables = *transitioner().corePStateTables();
        auto known = [&tables](const CorePStateTable* t) {
            return std::find(tables.begin(), tables.end(), t) != tables.end();
        };
        for (CoreTransitioner* core : transitioner().coreTransitioners())
            if (!known(core->pstateTable()))
                return false;
        for (CoreController* column : window->tableController()->coreControllers())
            for (PStateButton* button : column->buttons()) {
                bool inTable = false;
                for (const CorePStateTable* t : tables)
                    inTable = inTable
                              || std::find(t->pstates.begin(), t->pstates.end(), button->pstate()) != t->pstates.end();
                if (!inTable)
                    return false;
            }
        return true;
    }

    void load(CorePStateTable::Source source, Trigger trigger)
    {
        if (trigger == Trigger::Menu) {
            window->findChild<QAction*>(menuAction(source))->trigger();
            return;
        }
        Configuration::instance().child("cpuSettings").child("pstateTable").index(0).child("source")
            .setValue<std::string>(CorePStateTable::sourceWord(source));
        emit window->configLoaded();
    }

    std::string loadError() const
    {
        QLabel* label = window->tableController()->loadErrorLabel();
        return label->isHidden() ? std::string() : label->text().toStdString();
    }
};

// One P-state register whose read fails (once, or for good) fails a load from the fused
// registers or the MSRs: the usual error, the tables, page and registers as they were. A
// shorter table would be shown, and a fused one written with a lower PstateMaxVal.
TEST_F(LoadReadFaults, AFusedOrMsrRegisterThatCannotBeReadFailsTheLoad)
{
    struct Case
    {
        const char* preset;
        CorePStateTable::Source source;
    };
    for (const Case& c : {Case{"vesk", CorePStateTable::Fused}, Case{"sorn", CorePStateTable::Fused},
                          Case{"pirk", CorePStateTable::Fused}, Case{"cadi", CorePStateTable::Fused},
                          Case{"taly", CorePStateTable::Fused}, Case{"vesk", CorePStateTable::Msr},
                          Case{"sorn", CorePStateTable::Msr}, Case{"pirk", CorePStateTable::Msr},
                          Case{"cadi", CorePStateTable::Msr}, Case{"mure", CorePStateTable::Msr},
                          Case{"taly", CorePStateTable::Msr}}) {
        for (sim::Fault::Mode mode : {sim::Fault::Once, sim::Fault::Always}) {
            for (Trigger trigger : {Trigger::Menu, Trigger::File}) {
                // A file naming "msr" first writes the snapshot taken at start-up back, whose
                // read of the registers takes a one-shot fault; the load's own reads succeed.
                if (c.source == CorePStateTable::Msr && trigger == Trigger::File && mode == sim::Fault::Once)
                    continue;
                SCOPED_TRACE(std::string(c.preset) + " " + CorePStateTable::sourceWord(c.source) + " "
                             + (mode == sim::Fault::Once ? "once " : "lasting ") + triggerName(trigger));
                make(c.preset);
                const unsigned highest = pstateMaxVal();
                ASSERT_GT(highest, 0u);
                const std::vector<uint64_t> atStart = registers();
                const std::vector<Row> shown = rows();
                const std::vector<std::string> onPage = pageRows();
                const CorePStateTable::Source started = transitioner().corePStateTables()->front()->source;
                machine->machine().addFault(
                    c.source == CorePStateTable::Fused
                        ? sim::Fault::pci(0, F4, static_cast<uint16_t>(D18F4x1E0 + 4 * highest), sim::Access::Read,
                                          mode)
                        : sim::Fault::msr(MSR_C001_0064 + highest, sim::Access::Read, 0, mode));

                load(c.source, trigger);
                machine->machine().clearFaults();

                EXPECT_EQ(loadError(), errorText(c.source));
                EXPECT_EQ(registers(), atStart);
                EXPECT_EQ(transitioner().corePStateTables()->front()->source, started);
                EXPECT_EQ(rows(), shown);
                EXPECT_EQ(pageRows(), onPage);
                EXPECT_TRUE(boxes.empty()) << boxes.front();
            }
        }
    }
}

// A P-state that is merely disabled is still left out of a load from the fused registers or
// the MSRs, which succeeds.
TEST_F(LoadReadFaults, ADisabledRegisterIsStillLeftOut)
{
    for (CorePStateTable::Source source : {CorePStateTable::Fused, CorePStateTable::Msr}) {
        SCOPED_TRACE(CorePStateTable::sourceWord(source));
        make("cadi");
        const unsigned highest = pstateMaxVal();
        sim::Machine& m = machine->machine();
        if (source == CorePStateTable::Fused) {
            for (int node = 0; node < m.nodeCount(); ++node) {
                const uint16_t offset = static_cast<uint16_t>(D18F4x1E0 + 4 * highest);
                m.pokeNode(node, F4, offset, m.peekNode(node, F4, offset) & ~FUSED_ENABLE);
            }
        } else {
            for (int cpu = 0; cpu < m.cpuCount(); ++cpu)
                m.pokeMsr(cpu, MSR_C001_0064 + highest, m.peekMsr(cpu, MSR_C001_0064 + highest) & ~(1ull << 63));
        }
        load(source, Trigger::Menu);
        EXPECT_EQ(loadError(), "");
        EXPECT_EQ(transitioner().corePStateTables()->front()->source, source);
        for (const Row& row : rows())
            EXPECT_NE(row.hardwareIndex, static_cast<int>(highest));
    }
}

// A firmware load restores the registers saved at start-up before it reads the firmware
// tables; when it then fails, the tables are read again from the registers, so that page,
// grid and driver show what the registers hold.
TEST_F(LoadReadFaults, AFailedFirmwareLoadShowsTheRegistersItRestored)
{
    for (const char* preset : {"vesk-acpi", "sorn", "pirk", "cadi", "mure", "taly-fmax"}) {
        for (CorePStateTable::Source source : {CorePStateTable::Pss, CorePStateTable::Xpss}) {
            for (Trigger trigger : {Trigger::Menu, Trigger::File}) {
                SCOPED_TRACE(std::string(preset) + " " + CorePStateTable::sourceWord(source) + " "
                             + triggerName(trigger));
                make(preset);
                const std::vector<uint64_t> atStart = registers();
                const std::vector<std::string> onPage = pageRows();
                // The registers as an earlier save left them, and the tables read from them.
                sim::Machine& m = machine->machine();
                for (int cpu = 0; cpu < m.cpuCount(); ++cpu)
                    m.pokeMsr(cpu, MSR_C001_0064 + 1, m.peekMsr(cpu, MSR_C001_0064 + 1) ^ VID_LOW_BIT);
                window->tableController()->loadPStates(CorePStateTable::Msr);
                ASSERT_NE(registers(), atStart);
                ASSERT_NE(pageRows(), onPage);
                // The firmware tables cannot be read.
                m.addFault(sim::Fault::ioctl(ToolsInterface::IOCTL_READ_PHYSICAL));
                m.addFault(sim::Fault::ioctl(ToolsInterface::IOCTL_MAP_PHYSICAL));

                load(source, trigger);
                m.clearFaults();

                EXPECT_EQ(loadError(), errorText(source));
                EXPECT_EQ(registers(), atStart);
                EXPECT_EQ(transitioner().corePStateTables()->front()->source, CorePStateTable::Msr);
                EXPECT_EQ(rows(), registerRows());
                EXPECT_EQ(pageRows(), onPage);
                EXPECT_TRUE(gridAndDriverFollowTheTables());
                EXPECT_TRUE(boxes.empty()) << boxes.front();
            }
        }
    }
}

// The power measurement mode from a file, switched off again by a file too, puts its registers
// back and reloads the source the tables had; when that load fails (the firmware tables cannot
// be read) the tables are read from the registers: the P0 copy on hardware index 4 is gone, and
// a later edit and Save writes what the user chose and nothing of the copy.
TEST_F(LoadReadFaults, TalyPowerMeasurementModeFromAFileShowsTheRegistersWhenItGoesOff)
{
    const QString inMode = dir.filePath("taly-fmax-measuring.vnx");
    make("taly-fmax");
    window->findChild<QAction*>("m_action_powerMeasurementMode")->setChecked(true);
    ASSERT_EQ(transitioner().corePStateTables()->front()->pstates.back()->hardwareIndex(), 4);
    ConfigurationFile().save(inMode);

    make("taly-fmax");
    window->findChild<QAction*>("m_action_usePStateControl")->setChecked(true);
    open(inMode);
    ASSERT_TRUE(window->findChild<QAction*>("m_action_powerMeasurementMode")->isChecked());
    Configuration::instance().child("powerMeasurementMode").setValue<bool>(false);
    const QString off = dir.filePath("off.vnx");
    ConfigurationFile().save(off);
    sim::Machine& firmware = machine->machine();
    firmware.addFault(sim::Fault::ioctl(ToolsInterface::IOCTL_READ_PHYSICAL));
    firmware.addFault(sim::Fault::ioctl(ToolsInterface::IOCTL_MAP_PHYSICAL));
    open(off);
    firmware.clearFaults();
    ASSERT_FALSE(window->findChild<QAction*>("m_action_powerMeasurementMode")->isChecked());

    EXPECT_EQ(rows(), registerRows());
    EXPECT_TRUE(gridAndDriverFollowTheTables());
    for (const Row& row : rows())
        EXPECT_NE(row.hardwareIndex, 4);

    const std::vector<uint64_t> beforeSave = registers();
    editAndSave();
    const std::vector<uint64_t> afterSave = registers();
    sim::Machine& m = machine->machine();
    for (int cpu = 0; cpu < m.cpuCount(); ++cpu) {
        SCOPED_TRACE(cpu);
        EXPECT_EQ(m.peekMsr(cpu, MSR_C001_0064 + 4), beforeSave[static_cast<size_t>(cpu) * 8 + 4]);
    }
    for (int node = 0; node < m.nodeCount(); ++node)
        EXPECT_EQ(afterSave[static_cast<size_t>(m.cpuCount()) * 8 + node],
                  beforeSave[static_cast<size_t>(m.cpuCount()) * 8 + node]);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

} // namespace
