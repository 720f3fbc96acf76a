// The Sorn NB page inside the real settings dialog on the simulated Sorn, Pirk and Pirk2
// machines: validation, the two-step VID change, widgets from the registers, store and load,
// failed reads and the reload chain.

#include "highlevel/ui/editors/NBPStateConfigControllerSorn.h"

#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "features/NBPStateTableListFactoryParam.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/NBPStateConfigParam.h"
#include "highlevel/ui/mainwindow/CPUTreeSelector.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "platform/sim/Machine.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "tests/features/NBTestMachine.h"
#include "tests/highlevel/ui/sysinfo/UiTestMachine.h"
#include "tests/support/ConnectWarningFilter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include "app/SystemFamily.h"
#include <string>
#include <vector>

namespace {

// The NB page's and the node boost page's slots that match no signal of their combo boxes.
const QStringList ACCEPTED_WARNINGS = {
    "QMetaObject::connectSlotsByName: No matching signal for on_m_NbPsC0TimerCmb_textChanged(QString)",
    "QMetaObject::connectSlotsByName: No matching signal for on_m_BoostSrcCmb_textChanged(QString)"};
// The fixture's message box handler joins title and text with ": ", so "Vantrel" in these two
// constants is the box title and the rest its text.
const std::string CTRL_DIS_TEXT =
    "Vantrel: NbPsCtrlDis is not enabled. Please enable NbPsCtrlDis first and save. And then change NB Vid.";
const std::string LOCK_TEXT = "Vantrel: NbPsLock is enabled. NBPsCtrlDis and NbPs1Vid cannot be edited.";

// Both bits belong to D18F6x90, the register that build() presets and reg(0x90) reads back.
const uint32_t LOCK = 1u << 20;
const uint32_t CTRL_DIS = 1u << 30;

// The configuration is a process-wide singleton, so keys left by one test or loop pass stay
// visible to the next until resetForTesting() is called.
Configuration& config()
{
    return Configuration::instance();
}

// Reads a key of node 0 as the page stored it. The tests compare these keys with the registers to
// tell what was kept for a file from what reached the hardware.
unsigned nodeKey(const char* key)
{
    return config().child("NodeSetting").child("Node0").child(key).getValue<unsigned int>();
}

// Writes a key directly, past the page. Before build() it stands for leftovers of an earlier
// session; before onConfigLoaded it stands for the content of an opened file.
void setNodeKey(const char* key, unsigned value)
{
    config().child("NodeSetting").child("Node0").child(key).setValue<unsigned int>(value);
}

// The caller owns the returned list. It is null when the machine has no NB P-states, that is with
// bit 31 of D18F6x90 clear, so callers must cope with null.
NBPStateTable::NBPStateTableList* buildTables(SystemAccessor& accessor)
{
    return FamilyFactory<NBPStateTable::NBPStateTableList, NBPStateTableListFactoryParam>::createForSystem(
        accessor, NBPStateTableListFactoryParam(&accessor, 0));
}

// Holds a simulated machine, the tables read from it and the real settings dialog on top. A test
// calls build() first, since the dialog and the machine do not exist before that; it may call it
// again to start over on a fresh machine.
class NBPageSornTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Configuration::resetForTesting();
        // Records each message box as "title: text" and gives the default answer, so a test can
        // check what was shown without anyone having to click.
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes.push_back(request.title.toStdString() + ": " + request.text.toStdString());
            return MessageBoxes::defaultAnswer(request);
        });
    }
    void TearDown() override
    {
        // The dialog was given raw pointers to the tables and to the machine's accessor, so it has
        // to go before them.
        dialog.reset();
        nbTables.reset();
        machine.reset();
        // The installed handler captures this fixture and must not outlive it.
        MessageBoxes::setHandler(MessageBoxes::Handler());
        Configuration::resetForTesting();
    }

    // The preset with D18F6x90 and D18F6x94 of node 0 changed before anything reads them.
    void build(const QString& preset, uint32_t f6x90Set = 0, uint32_t f6x90Clear = 0)
    {
        dialog.reset();
        coreTables.reset();
        nbTables.reset();
        machine.reset(); // the old machine goes before the new one is installed
        machine.reset(new UiTestMachine(preset));
        sim::Machine& m = sim::Machine::installed();
        // Set is applied before clear, so a bit named in both masks ends up 0. The change is made
        // before the tables and the dialog exist, so both read the changed register during
        // construction.
        m.pokeNode(0, 6, 0x90, (m.peekNode(0, 6, 0x90) | f6x90Set) & ~f6x90Clear);
        // Gives ExecuteAll a known 0 before the page is constructed; tests that expect 1 later
        // tick the box or set the key themselves.
        config().child("NodeSetting").child("Node0").child("ExecuteAll").setValue<unsigned int>(0);
        nbTables.reset(buildTables(machine->accessor()));
        // FAIL() records a fatal failure and returns, which works only in a function returning
        // void. It leaves build() alone, not the test that called it.
        try {
            CorePStateTableListFactoryParam tableParam(&machine->accessor(), CorePStateTable::Msr, true, false);
            coreTables.reset(FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
                machine->accessor(), tableParam));
            // The dialog takes plain pointers. The fixture keeps ownership of both table lists,
            // and nbTables may be null here.
            dialog.reset(new ConfigController(&machine->accessor(), coreTables.get(), nbTables.get(), nullptr));
        } catch (const std::exception& e) {
            FAIL() << "construction threw: " << e.what();
        }
        // The main window's part of the reload chain: new tables from the hardware, the old
        // ones deleted after the page took the new ones.
        QObject::connect(dialog.get(), &ConfigController::reloadNBPStates, [this] {
            // Counted before the null check, so a reload that finds no NB P-states counts too.
            ++reloads;
            NBPStateTable::NBPStateTableList* fresh = buildTables(machine->accessor());
            if (!fresh)
                return;
            dialog->emitNBPStatesLoaded(fresh);
            nbTables.reset(fresh);
        });
        dialog->show();
        dialog->findChild<CPUTreeSelector*>("m_cpuSelector")->check(*machine->topology().cpus().at(0));
        // Tracing starts after construction and the first show, so writes() reports just what the
        // test itself causes.
        machine_().setTracing(true);
        machine_().clearTrace();
    }
    sim::Machine& machine_() { return sim::Machine::installed(); }
    uint32_t reg(uint16_t offset) { return machine_().peekNode(0, 6, offset); }
    uint32_t f3xdc() { return machine_().peekNode(0, 3, 0xDC); }

    // Finds a child of the dialog by object name. A null name matches the first child of type T
    // whatever it is called, which is how the page itself is fetched. A missing widget is a
    // non-fatal failure and the null pointer is still returned.
    template <class T>
    T* widget(const char* name)
    {
        T* found = dialog->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Column 0 of the table holds a combo box as a cell widget, not an item, so cell() cannot read
    // it. Row 0 is NBP0 and row 1 is NBP1.
    QComboBox* vidBox(int row)
    {
        return qobject_cast<QComboBox*>(widget<QTableWidget>("m_NBPStates")->cellWidget(row, 0));
    }
    // Acts like a user picking a VID. The list index equals the VID value, so 0x30 is entry 48. Qt
    // emits textActivated for user interaction only, not for setCurrentIndex, hence the signal is
    // emitted by hand; without it the page's slot for that signal would not run.
    void chooseVid(int row, int vid)
    {
        QComboBox* box = vidBox(row);
        box->setCurrentIndex(vid);
        emit box->textActivated(box->currentText());
    }
    // Index 0 is no synchronisation, index 1 ties the NB to a core P-state threshold. The signal
    // is emitted by hand for the same reason as in chooseVid().
    void chooseSync(int index)
    {
        QComboBox* box = widget<QComboBox>("m_NBSyncOrderCmb");
        box->setCurrentIndex(index);
        emit box->textActivated(box->currentText());
    }
    QString cell(int row, int column) { return widget<QTableWidget>("m_NBPStates")->item(row, column)->text(); }
    void save() { widget<QPushButton>("m_cpus_save")->click(); }
    // Returns the traced accesses that start with the prefix, in order. "W" matches every write,
    // while "W 18 6:090" matches writes to D18F6x90 only.
    std::vector<std::string> writes(const std::string& prefix)
    {
        std::vector<std::string> found;
        for (const std::string& line : nbtest::nbTrace(machine_()))
            if (line.compare(0, prefix.size(), prefix) == 0)
                found.push_back(line);
        return found;
    }

    // Declared first, so it exists before any dialog is built and is destroyed after the last one.
    ConnectWarningFilter connectWarnings{ACCEPTED_WARNINGS};
    // The machine's own tables: the dialog's P-state page edits them.
    std::unique_ptr<CorePStateTable::CorePStateTableList> coreTables;
    // Members are destroyed in reverse order, so the dialog goes first, then the NB tables, then
    // the machine they were read from. Keep this order when adding members.
    std::unique_ptr<UiTestMachine> machine;
    std::unique_ptr<NBPStateTable::NBPStateTableList> nbTables;
    std::unique_ptr<ConfigController> dialog;
    std::vector<std::string> boxes;
    // Counts over the whole test; build() does not set it back to 0.
    int reloads = 0;
};

// Runs each combination of hardware bits and page edits through both save buttons. A refused save
// must show exactly one box, write nothing and leave the dialog open.
TEST_F(NBPageSornTest, ValidationMatrixStopsTheSaveBeforeAnyWrite)
{
    // The first two fields are the hardware state, the next three the edits on the page. Code 3 is
    // a tick that differs from the hardware under the lock, 4 an NBP1 VID change under the lock, 2
    // a VID change with the box unticked, and 1 a VID change with the box ticked while the
    // hardware bit is still 0. Codes 3 and 4 share the lock text, 1 and 2 the other one.
    struct Case
    {
        bool lock, ctrlDis, ticked, nbp0Changed, nbp1Changed;
        int code; // 0: valid
    };
    const Case cases[] = {
        {true, false, true, false, false, 3},  {true, true, false, true, true, 3},
        {true, true, true, false, true, 4},    {true, false, false, false, true, 4},
        {false, false, false, true, false, 2}, {false, true, false, false, true, 2},
        {false, false, true, true, false, 1},  {false, false, true, false, true, 1},
        {true, true, true, true, false, 0},    {false, true, true, true, true, 0},
        {false, false, false, false, false, 0},
    };
    for (const char* button : {"m_cpus_save", "m_cpus_saveExit"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(button) + " lock " + std::to_string(c.lock) + " ctrlDis " +
                         std::to_string(c.ctrlDis) + " ticked " + std::to_string(c.ticked) + " vids " +
                         std::to_string(c.nbp0Changed) + std::to_string(c.nbp1Changed));
            // SetUp() runs once for the whole test, so each pass has to drop the keys of the
            // previous one itself.
            Configuration::resetForTesting();
            // CTRL_DIS is forced both ways, so the case does not depend on the preset. The lock
            // bit is only set, so cases without it use the preset's own value.
            build("sorn", (c.lock ? LOCK : 0) | (c.ctrlDis ? CTRL_DIS : 0), c.ctrlDis ? 0 : CTRL_DIS);
            // setChecked() works on a disabled box too, which lets the locked cases create a
            // difference that a user could not click.
            widget<QCheckBox>("m_NbPsCtrlDis")->setChecked(c.ticked);
            // The next entry differs from the current VID whatever the preset holds, so this
            // counts as a change.
            if (c.nbp0Changed)
                chooseVid(0, vidBox(0)->currentIndex() + 1);
            if (c.nbp1Changed)
                chooseVid(1, vidBox(1)->currentIndex() + 1);
            boxes.clear();
            widget<QPushButton>(button)->click();

            const std::vector<std::string> expectedBoxes =
                c.code == 0 ? std::vector<std::string>{}
                            : std::vector<std::string>{c.code >= 3 ? LOCK_TEXT : CTRL_DIS_TEXT};
            // Comparing the whole list also catches a second box, or a box on a valid save.
            EXPECT_EQ(boxes, expectedBoxes);
            EXPECT_EQ(writes("W").empty(), c.code != 0);
            // The dialog closes in one case only: a valid configuration saved with
            // m_cpus_saveExit. A refused save and exit has to stay open so that the input can be
            // corrected.
            EXPECT_EQ(dialog->isVisible(), c.code != 0 || std::string(button) == "m_cpus_save");
        }
    }
}

// A VID may change only once NbPsCtrlDis is set in the hardware, so the bit is saved first and the
// VID by a second save. Under the lock the NBP0 VID remains editable, as it lives in D18F3xDC.
TEST_F(NBPageSornTest, TwoStepVidChangeAndTheLockedNbp0Vid)
{
    build("sorn", 0, CTRL_DIS | LOCK);
    // The NBP1 VID sits in bits 8 to 14 of D18F6x90, the same register as NbPsCtrlDis, so the
    // first save could disturb it by mistake.
    const uint32_t nbp1Vid = (reg(0x90) >> 8) & 0x7F;
    widget<QCheckBox>("m_NbPsCtrlDis")->setChecked(true);
    save();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(reg(0x90) & CTRL_DIS);
    EXPECT_EQ((reg(0x90) >> 8) & 0x7F, nbp1Vid);

    // Accepted now because the first save set the bit in the register. Done together with the
    // tick, this would have been refused with code 1 of the matrix above.
    chooseVid(1, 0x30);
    save();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ((reg(0x90) >> 8) & 0x7F, 0x30u);
    EXPECT_EQ(nodeKey("NBVid1"), 0x30u);
    EXPECT_EQ(vidBox(1)->currentIndex(), 0x30);

    // A new machine with both bits already set, so the tick matches the hardware and the lock has
    // nothing to object to.
    build("sorn", LOCK | CTRL_DIS);
    chooseVid(0, 0x22);
    save();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ((f3xdc() >> 12) & 0x7F, 0x22u);
    EXPECT_EQ(nodeKey("NBVid0"), 0x22u);
}

// Checks the page against two register images, one unlocked with the threshold enabled and one
// locked with it disabled, so that each expectation has to change between the passes.
TEST_F(NBPageSornTest, WidgetsFollowTheRegisters)
{
    struct Case
    {
        uint32_t f6x94;
        uint32_t f6x90Set;
        QString residency0, c0Timer;
        bool thrEnabled;
        QString lockText;
        bool ctrlDisEnabled;
    };
    // In D18F6x94 the top three bits select the NBP0 residency, bits 23 to 25 the C0 timer, and
    // bit 3 enables the threshold. For example, 5u << 29 selects "5   milli sec" and 5u << 23
    // selects "200 micro sec". The texts are compared with their exact spacing.
    const Case cases[] = {
        {(5u << 29) | (5u << 23) | 0x8, 0, "5   milli sec", "200 micro sec", true, "NBPsLock Disabled.", true},
        {(7u << 29) | (3u << 23), LOCK, "50  milli sec", "50  micro secs", false,
         "NBPsLock Enabled. NbPsCtrlDis and NbPs1Vid cannot be edited.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.residency0.toStdString());
        Configuration::resetForTesting();
        dialog.reset();
        nbTables.reset();
        machine.reset();
        build("sorn", c.f6x90Set);
        // Changed after construction, so the page still shows the old value until onCancel makes
        // it read the registers again.
        machine_().pokeNode(0, 6, 0x94, c.f6x94);
        QMetaObject::invokeMethod(widget<NBPStateConfigControllerSorn>(nullptr), "onCancel");
        EXPECT_EQ(widget<QComboBox>("m_NbPs0ResTmrMinCmb")->currentText(), c.residency0);
        EXPECT_EQ(widget<QComboBox>("m_NbPsC0TimerCmb")->currentText(), c.c0Timer);
        EXPECT_EQ(widget<QComboBox>("m_NbPs0ResTmrMinCmb")->count(), 8);
        EXPECT_EQ(widget<QCheckBox>("m_CpuPstateThrEnCheck")->isChecked(), c.thrEnabled);
        EXPECT_EQ(widget<QComboBox>("m_CpuPstateThrCmb")->isEnabled(), c.thrEnabled);
        // Toggling the check box alone must switch the combo box, without a save or a reread.
        widget<QCheckBox>("m_CpuPstateThrEnCheck")->setChecked(!c.thrEnabled);
        EXPECT_EQ(widget<QComboBox>("m_CpuPstateThrCmb")->isEnabled(), !c.thrEnabled);
        EXPECT_EQ(widget<QLabel>("m_NBLock")->text(), c.lockText);
        EXPECT_EQ(widget<QCheckBox>("m_NbPsCtrlDis")->isEnabled(), c.ctrlDisEnabled);
        // The NBP1 VID box stays enabled even under the lock; a change there is refused at save
        // time, not by the widget.
        EXPECT_TRUE(vidBox(1)->isEnabled());
    }
}

TEST_F(NBPageSornTest, VoltageFrequencyAndSyncWidgets)
{
    build("sorn");
    uint32_t dc = f3xdc();
    // Replaces only bits 12 to 18, the NBP0 VID, and keeps the rest of the register.
    machine_().pokeNode(0, 3, 0xDC, (dc & ~(0x7Fu << 12)) | (0x20u << 12));
    // Runs the reload chain connected in build(), so new tables are read from the changed
    // register.
    QMetaObject::invokeMethod(dialog.get(), "onreloadNBPStates");
    EXPECT_EQ(cell(0, 2), "1.15 V");
    EXPECT_TRUE(cell(0, 3).endsWith(" Mhz")) << cell(0, 3).toStdString();
    // Moving away and back leaves the same VID, but the cell has now been rewritten by the edit
    // path, which prints three decimals where the loaded table prints "1.15 V".
    chooseVid(0, 0x21);
    chooseVid(0, 0x20);
    EXPECT_EQ(cell(0, 2), "1.150 V");

    // The two modes use different widgets: with sync the threshold box is enabled, without it the
    // delay and the attach check box are. The page starts without sync.
    EXPECT_FALSE(widget<QComboBox>("m_NBCPUSyncCmb")->isEnabled());
    chooseSync(1);
    EXPECT_TRUE(widget<QComboBox>("m_NBCPUSyncCmb")->isEnabled());
    EXPECT_FALSE(widget<QSpinBox>("m_asyncDelaySpinBox")->isEnabled());
    EXPECT_FALSE(widget<QCheckBox>("m_attachToExecChk")->isEnabled());
    chooseSync(0);
    EXPECT_FALSE(widget<QComboBox>("m_NBCPUSyncCmb")->isEnabled());
    EXPECT_TRUE(widget<QSpinBox>("m_asyncDelaySpinBox")->isEnabled());
    EXPECT_TRUE(widget<QCheckBox>("m_attachToExecChk")->isEnabled());
}

TEST_F(NBPageSornTest, ConstructionStoresTheSyncDefaults)
{
    // These values differ from the defaults, so the checks below fail if construction keeps what
    // it found.
    setNodeKey("SyncOrder", 1);
    setNodeKey("CorePStateSync", 6);
    setNodeKey("Delay", 900);
    build("sorn");
    EXPECT_EQ(nodeKey("SyncOrder"), 0u);
    EXPECT_EQ(nodeKey("ExecuteAll"), 0u);
    EXPECT_EQ(nodeKey("CorePStateSync"), 1u);
    EXPECT_EQ(nodeKey("Delay"), 500u);
    // This key has no fixed default; it is taken from bit 30 of the register.
    EXPECT_EQ(nodeKey("NbPsCtrlDis"), (reg(0x90) >> 30) & 1);
}

TEST_F(NBPageSornTest, SaveWithCoreSyncStoresTheThresholdAndKeepsExecuteAll)
{
    build("sorn");
    widget<QCheckBox>("m_attachToExecChk")->setChecked(true);
    widget<QSpinBox>("m_asyncDelaySpinBox")->setValue(800);
    save();
    EXPECT_EQ(nodeKey("ExecuteAll"), 1u);
    EXPECT_EQ(nodeKey("Delay"), 800u);

    // Switching to core sync disables the attach check box, yet its stored value must survive the
    // save, so ExecuteAll is expected to stay 1.
    chooseSync(1);
    // The index is the threshold itself: entry 5 is stored as CorePStateSync 5.
    widget<QComboBox>("m_NBCPUSyncCmb")->setCurrentIndex(5);
    save();
    EXPECT_EQ(nodeKey("SyncOrder"), 1u);
    EXPECT_EQ(nodeKey("CorePStateSync"), 5u);
    EXPECT_EQ(nodeKey("ExecuteAll"), 1u);
}

// A file saved under "No Sync" after a threshold was chosen holds that threshold; opened in a
// new window, the disabled box shows it and the saves that follow keep it.
TEST_F(NBPageSornTest, ThresholdOfAFileSavedWithoutSyncIsKept)
{
    for (const char* preset : {"sorn", "pirk"}) {
        SCOPED_TRACE(preset);
        Configuration::resetForTesting();
        build(preset);
        chooseSync(1);
        widget<QComboBox>("m_NBCPUSyncCmb")->setCurrentIndex(3);
        save();
        // Going back to no sync disables the threshold box, and the save has to store its 3 all
        // the same rather than the default 1.
        chooseSync(0);
        save();
        ASSERT_EQ(nodeKey("SyncOrder"), 0u);
        ASSERT_EQ(nodeKey("CorePStateSync"), 3u);

        // A new window: its page starts from the defaults, then the file is opened.
        Configuration::resetForTesting();
        build(preset);
        // The keys are set after build() because construction overwrites them with the defaults.
        setNodeKey("SyncOrder", 0);
        setNodeKey("CorePStateSync", 3);
        QMetaObject::invokeMethod(dialog.get(), "onConfigLoaded");
        QComboBox* threshold = widget<QComboBox>("m_NBCPUSyncCmb");
        EXPECT_FALSE(threshold->isEnabled());
        EXPECT_EQ(threshold->currentText(), "3");
        EXPECT_EQ(nodeKey("CorePStateSync"), 3u);
        // A save with the box disabled must not replace the loaded threshold with the default.
        save();
        EXPECT_EQ(nodeKey("CorePStateSync"), 3u);
        EXPECT_EQ(threshold->currentText(), "3");
    }
}

// Loads one special key per case and checks how it is limited: a too small delay is raised, fields
// under the lock stay, and the NBP0 VID is written only when NbPsCtrlDis is set.
TEST_F(NBPageSornTest, LoadsWriteBackWithinTheFieldsAndTheLock)
{
    struct Case
    {
        // The name also selects the checks below, which search it for "ExecuteAll", "Delay" and
        // "lock". Renaming a case can send it to another branch.
        const char* name;
        uint32_t f6x90Set;
        const char* key;
        unsigned value;
    };
    const Case cases[] = {
        {"SyncOrder 0 keeps ExecuteAll 1", 0, "ExecuteAll", 1},
        {"Delay 100 becomes 500", 0, "Delay", 100},
        {"NbPsCtrlDis under the lock", LOCK, "NbPsCtrlDis", 1},
        {"NBVid1 under the lock", LOCK | CTRL_DIS, "NBVid1", 0x11},
        {"NBVid0 without NbPsCtrlDis", 0, "NBVid0", 0x11},
        {"NBVid0 with NbPsCtrlDis", CTRL_DIS, "NBVid0", 0x11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configuration::resetForTesting();
        dialog.reset();
        nbTables.reset();
        machine.reset();
        build("sorn", c.f6x90Set, (c.f6x90Set & CTRL_DIS) ? 0 : CTRL_DIS);
        // Both registers are captured after build(), as the reference for fields that the load
        // must leave alone.
        const uint32_t f6x90 = reg(0x90);
        const uint32_t dc = f3xdc();
        // An ordinary key loaded along with each case. It lands in bits 20 to 22 of D18F6x94 and
        // shows that a limited key does not stop the others.
        setNodeKey("NbPsNonC0Timer", 6);
        setNodeKey(c.key, c.value);
        machine_().clearTrace();
        QMetaObject::invokeMethod(dialog.get(), "onConfigLoaded");

        const std::string name = c.name;
        EXPECT_EQ((reg(0x94) >> 20) & 7, 6u); // the rest of the file is written
        if (name.find("ExecuteAll") != std::string::npos) {
            EXPECT_TRUE(widget<QCheckBox>("m_attachToExecChk")->isChecked());
            EXPECT_EQ(nodeKey("ExecuteAll"), 1u);
        } else if (name.find("Delay") != std::string::npos) {
            EXPECT_EQ(widget<QSpinBox>("m_asyncDelaySpinBox")->value(), 500);
            EXPECT_EQ(nodeKey("Delay"), 500u);
        } else if (name.find("lock") != std::string::npos) {
            // Writing the register is allowed as long as NbPsCtrlDis and the NBP1 VID keep their
            // values. With no such write the loop has nothing to check.
            for (const std::string& line : writes("W 18 6:090")) {
                // In a trace line the value is the eight hex digits starting at character 13.
                const uint32_t written = std::stoul(line.substr(13, 8), nullptr, 16);
                EXPECT_EQ(written & (CTRL_DIS | (0x7Fu << 8)), f6x90 & (CTRL_DIS | (0x7Fu << 8))) << line;
            }
        } else if (c.f6x90Set & CTRL_DIS) {
            EXPECT_EQ((f3xdc() >> 12) & 0x7F, 0x11u);
        } else {
            // The NB VID field stays; PstateMaxVal is the P-state page's (its snapshot restore).
            EXPECT_EQ(f3xdc() & ~0x700u, dc & ~0x700u);
        }
    }
}

// A value wider than its field refuses the whole load before any write, the keys that fit
// included (NbPsC0Timer 9 was skipped with a warning while the rest of the file was written).
TEST_F(NBPageSornTest, AValueWiderThanItsFieldRefusesTheWholeLoad)
{
    struct Case
    {
        const char* key;
        unsigned value;
        const char* refusal;
    };
    // Each value is the first one that no longer fits: three bits end at 7 and seven bits at 127.
    const Case cases[] = {
        {"NbPsC0Timer", 8, "NodeSetting/Node0/NbPsC0Timer = 8 is wider than its register field, which holds 0 to 7 (3 bits)."},
        {"NBVid0", 128, "NodeSetting/Node0/NBVid0 = 128 is wider than its register field, which holds 0 to 127 (7 bits)."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Configuration::resetForTesting();
        dialog.reset();
        nbTables.reset();
        machine.reset();
        // NbPsCtrlDis is set so that the NBVid0 case is refused for its width and not for a clear
        // control bit.
        build("sorn", CTRL_DIS, 0);
        setNodeKey("NbPsNonC0Timer", 6);
        setNodeKey(c.key, c.value);
        machine_().clearTrace();
        boxes.clear();
        // Only the check before the load is called here; it shows the refusal itself and returns
        // false.
        EXPECT_FALSE(dialog->acceptsLoad());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes.front().find(c.refusal), std::string::npos) << boxes.front();
        EXPECT_TRUE(writes("W ").empty());
    }
}

// A round trip: save, wipe the saved fields in the hardware, load, and expect identical registers.
TEST_F(NBPageSornTest, SavedConfigurationLoadsBackToTheSameRegisters)
{
    build("sorn", CTRL_DIS, LOCK);
    widget<QComboBox>("m_NbPs1ResTmrMinCmb")->setCurrentIndex(3);
    widget<QCheckBox>("m_NbPs1GnbSlowIgnChk")->setChecked(true);
    chooseVid(1, 0x2a);
    save();
    const uint32_t f6x90 = reg(0x90);
    const uint32_t f6x94 = reg(0x94);
    machine_().pokeNode(0, 6, 0x94, 0);
    // Clears the NBP1 VID and bit 16 only. NbPsCtrlDis stays set, as the VID could not be loaded
    // back without it.
    machine_().pokeNode(0, 6, 0x90, f6x90 & ~((0x7Fu << 8) | (1u << 16)));
    // Loads the keys that the save above left in the configuration singleton; no file is involved.
    QMetaObject::invokeMethod(dialog.get(), "onConfigLoaded");
    EXPECT_EQ(reg(0x94), f6x94);
    EXPECT_EQ(reg(0x90), f6x90);
}

// If D18F6x94 cannot be read, its widgets hold no real values, so saving them would put invented
// settings into the register. The widgets of D18F6x90 must go on working.
TEST_F(NBPageSornTest, UnreadF6x94IsNeverWritten)
{
    build("sorn");
    setNodeKey("NbPsC0Timer", 7);
    // Added after build(), so construction reads the register normally and only the reread by
    // onCancel fails.
    machine_().addFault(sim::Fault::pci(0, 6, 0x94));
    QMetaObject::invokeMethod(dialog.get(), "onCancel");
    EXPECT_FALSE(widget<QComboBox>("m_NbPsC0TimerCmb")->isEnabled());
    EXPECT_FALSE(widget<QCheckBox>("m_CpuPstateThrEnCheck")->isEnabled());
    EXPECT_TRUE(widget<QCheckBox>("m_NbPs1GnbSlowIgnChk")->isEnabled());
    machine_().clearTrace();
    save();
    EXPECT_TRUE(writes("W 18 6:094").empty());
    EXPECT_FALSE(writes("W 18 6:090").empty());
    // A value the register does not hold now is not kept for a file.
    EXPECT_FALSE(config().child("NodeSetting").child("Node0").child("NbPsC0Timer").begin().hasValue());
}

// Follows the handover of table lists across three saves, each of which triggers one reload.
TEST_F(NBPageSornTest, ReloadChainHandsOverTheNewListOrKeepsTheOld)
{
    build("sorn", CTRL_DIS, LOCK);
    NBPStateTable::NBPStateTableList* before = nbTables.get();
    chooseVid(0, 0x24);
    save();
    EXPECT_EQ(reloads, 1);
    // The old list is deleted by now and only its address is compared. The new list was allocated
    // while the old one was alive, so the two addresses cannot coincide.
    EXPECT_NE(nbTables.get(), before);
    // The page reads only the new list: another save compares with it, not the deleted one.
    save();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(vidBox(0)->currentIndex(), 0x24);

    // NB P-states gone: no new list, the page keeps the one it has.
    NBPStateTable::NBPStateTableList* kept = nbTables.get();
    // With bit 31 clear buildTables() returns null, so the connected lambda returns before it
    // hands over or deletes anything.
    machine_().pokeNode(0, 6, 0x90, reg(0x90) & ~(1u << 31));
    save();
    EXPECT_EQ(reloads, 3);
    EXPECT_EQ(nbTables.get(), kept);
    EXPECT_EQ(vidBox(0)->currentIndex(), 0x24);
}

// The bit is flipped while the dialog is hidden. Starting from 0, the three passes give 1, 0 and
// 1, so a page that reads the register only once fails by the second pass at the latest.
TEST_F(NBPageSornTest, ShowingTheDialogRereadsTheControlBits)
{
    build("sorn", 0, CTRL_DIS | LOCK);
    for (int shown = 0; shown < 3; ++shown) {
        dialog->hide();
        machine_().pokeNode(0, 6, 0x90, reg(0x90) ^ CTRL_DIS);
        dialog->show();
        EXPECT_EQ(widget<QCheckBox>("m_NbPsCtrlDis")->isChecked(), bool(reg(0x90) & CTRL_DIS)) << shown;
    }
}

// The three families share one page class. Without NB P-states the dialog gets a null list and
// must leave the tab out.
TEST_F(NBPageSornTest, PirkFamiliesGetThePageAndNoBitNoTab)
{
    for (const char* preset : {"sorn", "pirk", "pirk2"}) {
        SCOPED_TRACE(preset);
        Configuration::resetForTesting();
        build(preset);
        EXPECT_NE(dialog->findChild<NBPStateConfigControllerSorn*>(), nullptr);
        EXPECT_EQ(nodeKey("Delay"), 500u);
    }
    Configuration::resetForTesting();
    build("sorn", 0, 1u << 31);
    EXPECT_EQ(nbTables.get(), nullptr);
    QTabWidget* tabs = widget<QTabWidget>("m_cpu_tabs");
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_NE(tabs->tabText(i), "NB PState Settings");
}

// Asks the registry directly, without a machine or dialog. A family with no registered page yields
// a null factory, which the second loop checks for families that must not get this one.
TEST(NBPStateConfigRegistry, SornPirkAndPirk2MakeTheSornPage)
{
    using Registry = FamilyFactory<NBPStateConfigController, NBPStateConfigParam>;
    for (CPUFeatures::Family family : {CPUFeatures::Sorn, CPUFeatures::Pirk, CPUFeatures::Pirk2})
        EXPECT_NE(Registry::factoryFor(family), nullptr) << family;
    for (CPUFeatures::Family family : {CPUFeatures::Brix, CPUFeatures::Vesk, CPUFeatures::Taly})
        EXPECT_EQ(Registry::factoryFor(family), nullptr) << family;
}

} // namespace
