// The Cadi and Mure NB pages inside the real settings dialog on the simulated Cadi and Mure
// machines: rows, the F5x170 and FastMstateDis groups, saves to the nodes of the ticked CPUs,
// store and load, failed reads and the registry.

#include "highlevel/ui/editors/NBPStateConfigControllerCadi.h"
#include "highlevel/ui/editors/NBPStateConfigControllerMure.h"
#include "highlevel/ui/editors/NBPStateEditorCadi.h"
#include "highlevel/ui/editors/NBPStateEditorMure.h"

#include "app/ConfigException.h"
#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "features/NBPStateCadi.h"
#include "features/NBPStateMure.h"
#include "features/NBPStateTableFilter.h"
#include "features/NBPStateTableListFactoryParam.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/editors/NBPStateConfigParam.h"
#include "highlevel/ui/mainwindow/CPUTreeSelector.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "platform/sim/DramControllerPart.h"
#include "platform/sim/Machine.h"
#include "platform/sim/PStateModel.h"
#include "tests/features/NBTestMachine.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "tests/highlevel/ui/sysinfo/UiTestMachine.h"
#include "tests/transition/CapturedLog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Drives the Cadi and Mure NB pages as a user would, inside the full settings dialog, and checks
// the simulated registers, the register trace, the configuration tree and the message boxes. The
// fixture's build creates machine, tables and dialog in that order, ticks the first CPU and starts
// an empty trace, so a test sees just its own accesses. Edits go through the widgets, then save,
// load or cancel carries them out. A load also reloads the tables and stores them again, so keys
// may be rewritten. Most tests run for both families, and two-node machines show which node is
// written.
const uint16_t F5x160 = 0x160;
const uint16_t F5x170 = 0x170;
// Bit 30 of D18F2x2E0. Both DRAM controllers have their own copy behind that one address, and bit
// 0 of D18F1x10C selects which is reached.
const uint32_t FAST_MSTATE_DIS = 1u << 30;

Configuration& config()
{
    return Configuration::instance();
}

unsigned nodeKey(int node, const std::string& key)
{
    return config().child("NodeSetting").child("Node" + std::to_string(node)).child(key).getValue<unsigned int>();
}

void setNodeKey(int node, const std::string& key, unsigned value)
{
    config().child("NodeSetting").child("Node" + std::to_string(node)).child(key).setValue<unsigned int>(value);
}

// The position is the place in the stored list, NBData0 onwards. It is separate from the ID key
// inside the entry, which says which register the entry is for.
unsigned stateKey(int node, int position, const std::string& key)
{
    return config().child("NodeSetting").child("Node" + std::to_string(node))
        .child("NBData" + std::to_string(position)).child(key).getValue<unsigned int>();
}

void setStateKey(int node, int position, const std::string& key, unsigned value)
{
    config().child("NodeSetting").child("Node" + std::to_string(node))
        .child("NBData" + std::to_string(position)).child(key).setValue<unsigned int>(value);
}

// Two Mure nodes in one package (devices 18h and 19h), without memory P-states, which the
// memory enumerator allows on one node only.
sim::Profile mureTwoNodes()
{
    // Overrides on top of the mure preset. The two F3x0E8 values differ in bit 30 alone, and the
    // processor count is given twice, for the operating system and for the machine.
    const QByteArray changes = R"({
        "os": {"processorCount": 8},
        "cpuCount": 8,
        "apicIds": null,
        "cpuid": {"80000008": ["00003030", "00000000", "00003007", "00000000"]},
        "nodeCount": 2,
        "nodes": [{"id": 0, "pci": {"F3x0E8": "20000000"}}, {"id": 1, "pci": {"F3x0E8": "60000000"}}]
    })";
    return UiTestMachine::presetWith("mure", QJsonDocument::fromJson(changes).object());
}

// The caller owns the list. The result may be null, which the reload handler of the fixture allows
// for.
NBPStateTable::NBPStateTableList* buildTables(SystemAccessor& accessor)
{
    return FamilyFactory<NBPStateTable::NBPStateTableList, NBPStateTableListFactoryParam>::createForSystem(
        accessor, NBPStateTableListFactoryParam(&accessor, NBPStateTableFilter::All));
}

// A Cadi NB P-state register: enable, FID [5:1], DID [7], VID [16:10], bit 17.
uint32_t cadiState(unsigned fid, unsigned did, unsigned vid, unsigned bit17 = 0)
{
    // Arguments are not masked, so a value wider than its field would spill into the next one.
    // Example: FID 0Eh, DID 0, VID 20h gives 1 + 1Ch + 8000h = 801Dh.
    return 1u | (fid << 1) | (did << 7) | (vid << 10) | (bit17 << 17);
}

// A Mure NB P-state register: enable, FID [6:1], DID [7], VID[7:1] in [16:10], MemPstate [18],
// VID[0] in [21].
uint32_t mureState(unsigned fid, unsigned did, unsigned vid, unsigned memPState = 0)
{
    // The VID is split: for 21h the upper seven bits, 10h, go to bit 10 and the lowest bit goes to
    // bit 21. With FID 0Eh and DID 0 the register is 20401Dh.
    return 1u | (fid << 1) | (did << 7) | ((vid >> 1) << 10) | (memPState << 18) | ((vid & 1) << 21);
}

// Holds one machine with its dialog at a time and can be rebuilt several times within a test. The
// tables and the machine must outlive the dialog, which works on pointers to them, so the members
// are declared in that order and reset clears them in reverse.
class NBPageCadiMureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Configuration::resetForTesting();
        // Message boxes are recorded and answered with their default, so no test waits for a
        // click. The handler captures the fixture and therefore has to be removed in TearDown.
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes.push_back(request.title.toStdString() + ": " + request.text.toStdString());
            return MessageBoxes::defaultAnswer(request);
        });
    }
    void TearDown() override
    {
        // The dialog is destroyed while the handler is still installed, so a box shown on the way
        // out would not block the run.
        reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
        Configuration::resetForTesting();
    }
    void reset()
    {
        dialog.reset();
        nbTables.reset();
        machine.reset(); // the old machine goes before a new one is installed
    }

    // The machine, with the given node registers set before anything reads them.
    struct Poke
    {
        int node;
        int function;
        uint16_t offset;
        uint32_t value;
    };
    // Starts from nothing on each call: old objects gone, configuration empty, registers poked
    // before the tables and the dialog read them. The reload counter and the recorded boxes are
    // not cleared here, so a test that looks at boxes empties them itself.
    void build(const sim::Profile& profile, const std::vector<Poke>& pokes = {})
    {
        reset();
        Configuration::resetForTesting();
        machine.reset(new UiTestMachine(profile));
        for (const Poke& poke : pokes)
            machine_().pokeNode(poke.node, poke.function, poke.offset, poke.value);
        nbTables.reset(buildTables(machine->accessor()));
        try {
            dialog.reset(new ConfigController(&machine->accessor(), &coreTables, nbTables.get(), nullptr));
        } catch (const std::exception& e) {
            FAIL() << "construction threw: " << e.what();
        }
        // Stands in for the owner of the table list. When the dialog asks for a reload, a new list
        // is read from the registers and handed to it.
        QObject::connect(dialog.get(), &ConfigController::reloadNBPStates, [this] {
            ++reloads;
            NBPStateTable::NBPStateTableList* fresh = buildTables(machine->accessor());
            if (!fresh)
                return;
            // The dialog gets the new list before the old one is deleted by the reset that
            // follows; the other way round its pages would briefly point to freed tables.
            dialog->emitNBPStatesLoaded(fresh);
            nbTables.reset(fresh);
        });
        dialog->show();
        // Saving goes to the nodes of the ticked CPUs, so the default is node 0 alone. Tracing
        // starts after this, which leaves out the accesses of construction.
        tree()->uncheckAll();
        tree()->check(*machine->topology().cpus().at(0));
        machine_().setTracing(true);
        machine_().clearTrace();
    }
    void build(const QString& preset, const std::vector<Poke>& pokes = {})
    {
        build(sim::Profile::preset(preset), pokes);
    }

    sim::Machine& machine_() { return sim::Machine::installed(); }
    uint32_t reg(int node, int function, uint16_t offset) { return machine_().peekNode(node, function, offset); }
    // DCT1's copy of D18F2x2E0 is held by this part of the model, not by the register file, so reg
    // cannot show it. Null when the installed model has no such part.
    sim::DramControllerPart* dram()
    {
        sim::PStateModel* model = dynamic_cast<sim::PStateModel*>(&machine_().model());
        return model ? model->part<sim::DramControllerPart>() : nullptr;
    }
    CPUTreeSelector* tree() { return dialog->findChild<CPUTreeSelector*>("m_cpuSelector"); }
    NBPStateConfigController* page() { return dialog->findChild<NBPStateConfigController*>(); }
    // Looked up on every call because selecting another node changes the current editor. Searching
    // inside it matters, since the editors of the nodes share their object names.
    QWidget* editor() { return page()->findChild<QStackedWidget*>()->currentWidget(); }
    template <class T>
    T* inEditor(const char* name)
    {
        T* found = editor()->findChild<T*>(name);
        // Records a failure with the widget's name but still returns null.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QTableWidget* table() { return inEditor<QTableWidget>("m_NBPStates"); }
    QString cell(int row, int column) { return table()->item(row, column)->text(); }
    // Null when the cell holds another kind of widget. The columns used here are 0 for VID, 1 for
    // DID, 2 for FID and 3 for the enable, with frequency and voltage as text in 5 and 6.
    QComboBox* box(int row, int column) { return qobject_cast<QComboBox*>(table()->cellWidget(row, column)); }
    QCheckBox* check(int row, int column) { return qobject_cast<QCheckBox*>(table()->cellWidget(row, column)); }
    // Qt emits textActivated for a choice made by the user and not for setCurrentIndex, so the
    // signal is sent by hand; otherwise the page would not take the edit.
    void choose(QComboBox* combo, int index)
    {
        combo->setCurrentIndex(index);
        emit combo->textActivated(combo->currentText());
    }
    void tickNodes(const std::vector<int>& nodes)
    {
        tree()->uncheckAll();
        for (const Node* node : machine->topology().nodes())
            for (int wanted : nodes)
                if (node->id == wanted)
                    tree()->check(*node);
    }
    // Changes which editor is shown, through the node's first CPU, and leaves the ticks alone.
    // tickNodes does the opposite, so a test can show one node and save to another.
    void selectNode(int node)
    {
        for (const Node* n : machine->topology().nodes())
            if (n->id == node)
                tree()->selectCPU(*n->cpus.front());
    }
    void save() { dialog->findChild<QPushButton*>("m_cpus_save")->click(); }
    static int linesWith(const CapturedDebugLog& log, const std::string& text)
    {
        int count = 0;
        for (const std::string& line : log.lines())
            count += line.find(text) != std::string::npos;
        return count;
    }
    // Calls the slot by name and so starts after the check that acceptsLoad makes. Tests of
    // refused values call acceptsLoad; tests of the load itself use this.
    void load() { QMetaObject::invokeMethod(dialog.get(), "onConfigLoaded"); }
    void cancel() { QMetaObject::invokeMethod(page(), "onCancel"); }
    // Returns the traced lines that begin with the prefix. A line reads like "W 18 5:170": read or
    // write, device, then function and offset in hex. A shorter prefix covers a group of
    // registers.
    std::vector<std::string> trace(const std::string& prefix)
    {
        std::vector<std::string> found;
        for (const std::string& line : nbtest::nbTrace(machine_()))
            if (line.compare(0, prefix.size(), prefix) == 0)
                found.push_back(line);
        return found;
    }
    // Takes the device from characters 2 and 3 and compares the register from character 5 on, so
    // "W 19 5:160" yields 19 for "5:160". A set, because a register may be written more than once.
    std::set<std::string> devicesWriting(const std::string& registerName)
    {
        std::set<std::string> devices;
        for (const std::string& line : trace("W "))
            if (line.substr(5, registerName.size()) == registerName)
                devices.insert(line.substr(2, 2));
        return devices;
    }

    CorePStateTable::CorePStateTableList coreTables;
    std::unique_ptr<UiTestMachine> machine;
    std::unique_ptr<NBPStateTable::NBPStateTableList> nbTables;
    std::unique_ptr<ConfigController> dialog;
    std::vector<std::string> boxes;
    int reloads = 0;
};

// ---------------------------------------------------------------------------------------------
// Rows

TEST_F(NBPageCadiMureTest, RowsShowTheStateAndItsEdits)
{
    struct Case
    {
        const char* name;
        const char* preset;
        uint32_t nbp0;
        const char* frequency;
        const char* voltage;
        const char* tickedFrequency; // after ticking NbDid; null when it starts ticked
    };
    // Frequency is (FID + 4) times 200 MHz on Cadi and 100 MHz on Mure, halved by the DID: 0Eh
    // gives 3600 or 1800. Voltage falls from 1.550 V by 12.5 mV per VID step on Cadi and 6.25 mV
    // on Mure, so 20h gives 1.150 V or 1.350 V. The texts are compared exactly, with the unit
    // written MHz for DID 0 and Mhz for DID 1.
    const Case cases[] = {
        {"Cadi NbFid 0Eh", "cadi", cadiState(0x0E, 0, 0x20), "3600 MHz", "1.150 V", "1800 Mhz"},
        {"Cadi NbDid 1", "cadi", cadiState(0x0E, 1, 0), "1800 Mhz", "1.550 V", nullptr},
        {"Mure NbFid 0Eh", "mure", mureState(0x0E, 0, 0x20), "1800 MHz", "1.350 V", "900 Mhz"},
        {"Mure NbFid 1Bh", "mure", mureState(0x1B, 0, 0), "3100 MHz", "1.550 V", "1550 Mhz"},
        {"Mure NbVid F8h", "mure", mureState(0x0E, 1, 0xF8), "900 Mhz", "0.000 V", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.preset, {{0, 5, F5x160, c.nbp0}});
        EXPECT_EQ(cell(0, 5), c.frequency);
        EXPECT_EQ(cell(0, 6), c.voltage);
        EXPECT_EQ(table()->verticalHeaderItem(2)->text(), "NBPState NBP2");
        // Column 4 stays hidden on both families but still carries a heading that depends on the
        // family.
        EXPECT_TRUE(table()->isColumnHidden(4));
        EXPECT_EQ(table()->horizontalHeaderItem(4)->text(),
                  std::string(c.preset) == "cadi" ? "HalfLinkwidthEn" : "MemPstate");
        // The calculated cells can be selected but not edited, since the editable flag is missing.
        EXPECT_EQ(table()->item(0, 5)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        if (c.tickedFrequency) {
            check(0, 1)->setChecked(true);
            EXPECT_EQ(cell(0, 5), c.tickedFrequency);
        } else {
            EXPECT_TRUE(check(0, 1)->isChecked());
        }
    }
}

TEST_F(NBPageCadiMureTest, MureVidPickWritesBothVidFields)
{
    // The odd VID 21h sets bit 21 at the start, so the later check that it is 0 proves that the
    // low bit was written too.
    build("mure", {{0, 5, F5x160, mureState(0x0E, 0, 0x21)}});
    EXPECT_EQ(box(0, 0)->currentText(), "0x21");
    // In this list the index equals the code. 48h is 72 steps of 6.25 mV, or 0.45 V below 1.550 V,
    // and splits into 24h for the upper field and 0 for bit 21.
    choose(box(0, 0), 0x48);
    EXPECT_EQ(cell(0, 6), "1.100 V");
    save();
    const uint32_t written = reg(0, 5, F5x160);
    EXPECT_EQ((written >> 10) & 0x7F, 0x24u);
    EXPECT_EQ((written >> 21) & 1, 0u);
    EXPECT_EQ(stateKey(0, 0, "VID"), 0x48u);
}

// Codes outside the lists show no current item, and Save leaves the register's field.
TEST_F(NBPageCadiMureTest, CodesOutsideTheListsStayUntilPicked)
{
    struct Case
    {
        const char* name;
        const char* preset;
        uint32_t nbp0;
        int column;
        // Covers the whole field of the code in question, for the Mure VID both of its parts, so a
        // partial overwrite would be noticed.
        uint32_t fieldMask;
    };
    const Case cases[] = {
        {"Cadi NbFid 1Ch", "cadi", cadiState(0x1C, 0, 0x10), 2, 0x1Fu << 1},
        {"Mure NbFid 1Ch", "mure", mureState(0x1C, 0, 0x10), 2, 0x3Fu << 1},
        {"Mure NbVid 80h", "mure", mureState(0x0E, 0, 0x80), 0, (0x7Fu << 10) | (1u << 21)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.preset, {{0, 5, F5x160, c.nbp0}});
        EXPECT_EQ(box(0, c.column)->currentIndex(), -1);
        // Starts from an enabled state, so the cleared bit 0 at the end proves that the row really
        // was written while the unlisted code stayed.
        check(0, 3)->setChecked(false); // another edit of the same row
        save();
        EXPECT_EQ(reg(0, 5, F5x160) & c.fieldMask, c.nbp0 & c.fieldMask);
        EXPECT_EQ(reg(0, 5, F5x160) & 1, 0u);
    }
}

// ---------------------------------------------------------------------------------------------
// Two nodes

TEST_F(NBPageCadiMureTest, SaveWritesTheShownEditorToTheTickedNodes)
{
    struct Case
    {
        int shown;
        std::vector<int> ticked;
    };
    // Covers the shown node being saved to itself, to the other node and to both. What is written
    // comes from the shown editor, where it goes comes from the ticks.
    const Case cases[] = {{0, {0}}, {1, {0}}, {0, {1}}, {1, {0, 1}}};
    for (bool mure : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mure ? "mure" : "cadi") + " shown " + std::to_string(c.shown) + " ticked " +
                         std::to_string(c.ticked.size()));
            // Node 1 starts with FID 3 and so has a state of its own before the shared value is
            // written to it.
            if (mure)
                build(mureTwoNodes(), {{1, 5, F5x160, mureState(3, 0, 0x30)}});
            else
                build("cadi-2node", {{1, 5, F5x160, cadiState(3, 0, 0x30)}});
            selectNode(c.shown);
            tickNodes(c.ticked);
            choose(inEditor<QComboBox>("m_NbPstateHi"), 2);
            choose(box(0, 2), 9);
            // Cleared after the edits, so the devices found below come from the save.
            machine_().clearTrace();
            save();

            std::set<std::string> devices;
            for (int node : c.ticked)
                devices.insert(node == 0 ? "18" : "19");
            EXPECT_EQ(devicesWriting("5:170"), devices);
            EXPECT_EQ(devicesWriting("5:160"), devices);
            for (int node : c.ticked) {
                EXPECT_EQ((reg(node, 5, F5x170) >> 6) & 3, 2u) << node;
                EXPECT_EQ((reg(node, 5, F5x160) >> 1) & 0x1F, 9u) << node;
            }
            if (mure) {
                // The FastMstateDis registers are written on device 18 even when only node 1 is
                // ticked; they are not spread over the ticked nodes like the P-state registers.
                EXPECT_EQ(devicesWriting("2:2E0"), std::set<std::string>{"18"});
                EXPECT_EQ(devicesWriting("1:10C"), std::set<std::string>{"18"});
            }
        }
    }
}

// Two routes lead to the same switch: a direct request to show a node and a selection in the CPU
// tree. Both must bring up the editor of that node.
TEST_F(NBPageCadiMureTest, SelectingANodeShowsItsEditor)
{
    build("cadi-2node");
    const Node* node1 = machine->topology().nodes().at(1);
    dialog->showConfigNode(*node1);
    NBPStateEditorCadi* shown = qobject_cast<NBPStateEditorCadi*>(editor());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->node()->id, 1);
    selectNode(0);
    EXPECT_EQ(qobject_cast<NBPStateEditorCadi*>(editor())->node()->id, 0);
}

// ---------------------------------------------------------------------------------------------
// Faults

// An ID names one of four NB P-states: one above 3 refuses the whole load, before any write
// (the state was skipped with a warning while the rest of the file was written).
TEST_F(NBPageCadiMureTest, LoadedStateIndexAboveThreeRefusesTheLoad)
{
    for (const char* preset : {"cadi", "mure"}) {
        SCOPED_TRACE(preset);
        build(preset);
        // 4 needs a third bit. The entry also gets a valid FID, so the empty write trace shows
        // that acceptable values of a refused load are held back too.
        setStateKey(0, 1, "ID", 4);
        setStateKey(0, 1, "FID", 0x3);
        machine_().clearTrace();
        boxes.clear();
        EXPECT_FALSE(dialog->acceptsLoad());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes.front().find("NodeSetting/Node0/NBData1/ID = 4 is wider than its register field, which holds "
                                     "0 to 3 (2 bits)."),
                  std::string::npos)
            << boxes.front();
        EXPECT_TRUE(trace("W ").empty());
    }
}

TEST(NBPStateModelGuard, IndexAboveThreeWritesNothingAndFlagRoundTrips)
{
    UiTestMachine machine(QString("cadi"));
    sim::Machine& m = sim::Machine::installed();
    const Node* node = machine.topology().nodes().front();
    // The state registers are four bytes apart from 160h, so index 4 would land on 170h, the
    // control register. The snapshot shows that a refused write did not reach it.
    const uint32_t f5x170 = m.peekNode(0, 5, F5x170);

    NBPStateCadi cadi(&machine.accessor(), 2, node);
    cadi.setIndex(4);
    cadi.setFid(3);
    EXPECT_FALSE(cadi.write(&machine.accessor()));
    NBPStateMure mure(&machine.accessor(), 2, node);
    mure.setIndex(4);
    mure.setFid(3);
    EXPECT_FALSE(mure.write(&machine.accessor()));
    EXPECT_EQ(m.peekNode(0, 5, F5x170), f5x170);

    cadi.setIndex(2);
    // Undoes the FID 3 set for the refused write by taking the value the register holds, so the
    // flag is the change being tested.
    cadi.setFid(NBPStateCadi(&machine.accessor(), 2, node).fid());
    cadi.setFlag(1);
    ASSERT_TRUE(cadi.write(&machine.accessor()));
    EXPECT_EQ((m.peekNode(0, 5, 0x168) >> 17) & 1, 1u);
    // A new object reads the register again, so the flag comes from the hardware value and not
    // from what setFlag left in memory.
    EXPECT_EQ(NBPStateCadi(&machine.accessor(), 2, node).flag(), 1u);
    cadi.setFlag(0);
    ASSERT_TRUE(cadi.write(&machine.accessor()));
    EXPECT_EQ(NBPStateCadi(&machine.accessor(), 2, node).flag(), 0u);
}

TEST_F(NBPageCadiMureTest, CadiBit17SurvivesSaveAndLoad)
{
    // Bit 17 starts set and the page's edits are to the FID. Neither the save nor the load may
    // rebuild the register without it.
    build("cadi", {{0, 5, F5x160, cadiState(6, 0, 0x20, 1)}});
    choose(box(0, 2), 7);
    save();
    EXPECT_EQ((reg(0, 5, F5x160) >> 17) & 1, 1u);
    EXPECT_EQ((reg(0, 5, F5x160) >> 1) & 0x1F, 7u);
    setStateKey(0, 0, "FID", 5);
    load();
    EXPECT_EQ((reg(0, 5, F5x160) >> 17) & 1, 1u);
    EXPECT_EQ((reg(0, 5, F5x160) >> 1) & 0x1F, 5u);
}

TEST_F(NBPageCadiMureTest, FailedReadsWriteNothingThatWasNotRead)
{
    struct Case
    {
        const char* name;
        int function;
        uint16_t offset;
        std::vector<std::string> unwritten;
        std::vector<std::string> untouched;
    };
    const Case cases[] = {
        {"D18F5x170", 5, 0x170, {"W 18 5:170"}, {}},
        {"D18F1x10C", 1, 0x10C, {"W 18 1:10C"}, {"R 18 2:2E0", "W 18 2:2E0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build("mure");
        machine_().addFault(sim::Fault::pci(0, c.function, c.offset, sim::Access::Read));
        // Cancel makes the page read the registers again, this time with the fault in place.
        cancel();
        machine_().clearTrace();
        save();
        load();
        for (const std::string& prefix : c.unwritten)
            EXPECT_TRUE(trace(prefix).empty()) << prefix;
        for (const std::string& prefix : c.untouched)
            EXPECT_TRUE(trace(prefix).empty()) << prefix;
        // The failure stays local: the state registers are still written although the group's
        // register could not be read.
        EXPECT_FALSE(trace("W 18 5:160").empty());
    }
}

// DCT0's copy is the register file's; a failed read of it, at the refresh or at Save, keeps
// Save from writing it, while DCT1 is written.
TEST_F(NBPageCadiMureTest, FailedF2x2E0ReadSkipsThatControllersWrite)
{
    for (bool atRefresh : {true, false}) {
        SCOPED_TRACE(atRefresh ? "at the refresh" : "at Save");
        build("mure");
        // The fault hits a single read, and DCT0 is read first. Set before cancel it spoils the
        // refresh and disables the DCT0 box; set later it spoils the read made by the save.
        if (atRefresh)
            machine_().addFault(sim::Fault::pci(0, 2, 0x2E0, sim::Access::Read, sim::Fault::Once));
        cancel();
        EXPECT_EQ(inEditor<QCheckBox>("m_fastMstateDisdct0")->isEnabled(), !atRefresh);
        EXPECT_TRUE(inEditor<QCheckBox>("m_fastMstateDisdct1")->isEnabled());
        // Each box is given a value that a write would make visible: DCT0 would gain bit 30, and
        // DCT1 has to lose it.
        inEditor<QCheckBox>("m_fastMstateDisdct0")->setChecked(true);
        inEditor<QCheckBox>("m_fastMstateDisdct1")->setChecked(false);
        if (!atRefresh)
            machine_().addFault(sim::Fault::pci(0, 2, 0x2E0, sim::Access::Read, sim::Fault::Once));
        machine_().clearTrace();
        save();
        // Both controllers are written through the same address, so the trace can only say that
        // there was one write. The two checks that follow tell which controller it went to.
        EXPECT_EQ(trace("W 18 2:2E0").size(), 1u);
        EXPECT_EQ(reg(0, 2, 0x2E0) & FAST_MSTATE_DIS, 0u);
        EXPECT_EQ(dram()->controller1() & FAST_MSTATE_DIS, 0u);
    }
}

// ---------------------------------------------------------------------------------------------
// Configuration

TEST_F(NBPageCadiMureTest, ConstructionStoresTheRegisters)
{
    // The mure preset has to stay last, because the checks after the loop use the machine of the
    // final round.
    for (const char* preset : {"cadi", "cadi-2node", "mure"}) {
        SCOPED_TRACE(preset);
        build(preset);
        for (const Node* node : machine->topology().nodes()) {
            const int n = node->id;
            const uint32_t f5x170 = reg(n, 5, F5x170);
            EXPECT_EQ(nodeKey(n, "Delay"), 0u);
            EXPECT_EQ(nodeKey(n, "NBPStateSize"), 4u);
            // The keys are compared with fields cut from D18F5x170: maximum in 1:0, low in 4:3,
            // high in 7:6, threshold in 11:9, and the two flags in bits 13 and 14.
            EXPECT_EQ(nodeKey(n, "NbPstateDisOnP0"), (f5x170 >> 13) & 1);
            EXPECT_EQ(nodeKey(n, "SwNbPstateLoDis"), (f5x170 >> 14) & 1);
            EXPECT_EQ(nodeKey(n, "NbPstateThreshold"), (f5x170 >> 9) & 7);
            EXPECT_EQ(nodeKey(n, "NbPstateLo"), (f5x170 >> 3) & 3);
            EXPECT_EQ(nodeKey(n, "NbPstateHi"), (f5x170 >> 6) & 3);
            EXPECT_EQ(nodeKey(n, "NbPstatemaxVal"), f5x170 & 3);
            const uint32_t nbp1 = reg(n, 5, F5x160 + 4);
            EXPECT_EQ(stateKey(n, 1, "ID"), 1u);
            EXPECT_EQ(stateKey(n, 1, "ENABLED"), nbp1 & 1);
            EXPECT_EQ(stateKey(n, 1, "DID"), (nbp1 >> 7) & 1);
        }
    }
    // Mure: both banks, and DCT1 left selected.
    EXPECT_EQ(nodeKey(0, "FastMstateDisDCT0"), (reg(0, 2, 0x2E0) >> 30) & 1);
    EXPECT_EQ(nodeKey(0, "FastMstateDisDCT1"), (dram()->controller1() >> 30) & 1);
    // The preset gives the controllers different values, so storing one controller's bit under
    // both keys would be noticed.
    EXPECT_NE(nodeKey(0, "FastMstateDisDCT0"), nodeKey(0, "FastMstateDisDCT1"));
    EXPECT_EQ(reg(0, 1, 0x10C) & 1, 1u);
    EXPECT_EQ(inEditor<QCheckBox>("m_fastMstateDisdct1")->isChecked(), true);
    EXPECT_EQ(inEditor<QCheckBox>("m_fastMstateDisdct0")->isChecked(), false);
}

TEST_F(NBPageCadiMureTest, CancelDropsEditsAndWritesNothing)
{
    for (const char* preset : {"cadi", "mure"}) {
        SCOPED_TRACE(preset);
        build(preset);
        const int hi = inEditor<QComboBox>("m_NbPstateHi")->currentIndex();
        // The next index modulo 4 is sure to differ from the current one and stays within the
        // list.
        choose(inEditor<QComboBox>("m_NbPstateHi"), (hi + 1) % 4);
        choose(box(0, 2), 3);
        // Changed in the configuration alone, without a widget. Cancel must put the stored value
        // back as well as the boxes.
        setNodeKey(0, "Delay", 700);
        cancel();
        // Only the DRAM-controller select moves (Mure reads both controllers).
        for (const std::string& line : trace("W "))
            EXPECT_EQ(line.substr(0, 10), "W 18 1:10C") << line;
        EXPECT_EQ(inEditor<QComboBox>("m_NbPstateHi")->currentIndex(), hi);
        EXPECT_EQ(nodeKey(0, "Delay"), 0u);
    }
}

TEST_F(NBPageCadiMureTest, LoadEdgeCases)
{
    for (const char* preset : {"cadi", "mure"}) {
        SCOPED_TRACE(preset);
        // NBPStateSize 0: no NB P-state register is written, the table stays.
        build(preset);
        // The later entries are still in the tree; the size alone says how many are used.
        setNodeKey(0, "NBPStateSize", 0);
        machine_().clearTrace();
        {
            CapturedDebugLog log;
            load();
            EXPECT_EQ(linesWith(log, "No NB P-state of node 0 to load"), 1);
        }
        // The prefix 5:16 matches 160 to 16C, the four state registers, but not 170, which the
        // load may still write.
        EXPECT_TRUE(trace("W 18 5:16").empty());
        EXPECT_EQ(table()->rowCount(), 4);

        // Only the first NBPStateSize entries are loaded.
        build(preset);
        setNodeKey(0, "NBPStateSize", 2);
        // Entry 3 lies beyond the size of 2 and must be ignored, while entry 0 is loaded. The
        // register of state 3 is 160h + 12 = 16Ch.
        setStateKey(0, 3, "FID", 0x11);
        setStateKey(0, 0, "FID", 0x12);
        const uint32_t nbp3 = reg(0, 5, F5x160 + 12);
        load();
        EXPECT_EQ((reg(0, 5, F5x160) >> 1) & 0x1F, 0x12u);
        EXPECT_EQ(reg(0, 5, F5x160 + 12), nbp3);
        EXPECT_EQ(nodeKey(0, "NBPStateSize"), 4u); // the reload stores the table again

        // A value wider than its field refuses the whole load before any write, the fields
        // that fit included (it was skipped with a warning while the rest was written). The
        // box names the key and what its field holds.
        const char* const wide[][2] = {
            {"NbPstateThreshold", "NodeSetting/Node0/NbPstateThreshold = 9 is wider than its register field, "
                                  "which holds 0 to 7 (3 bits)."},
            {"NBData0/FID", "NodeSetting/Node0/NBData0/FID = 64 is wider than its register field, which holds "},
            {"NBData0/ID", "NodeSetting/Node0/NBData0/ID = 4 is wider than its register field, which holds 0 to 3 "
                           "(2 bits)."}};
        for (const auto& spoilt : wide) {
            SCOPED_TRACE(spoilt[0]);
            // Built again for each spoilt key, so that the refusal is caused by that key alone.
            build(preset);
            setNodeKey(0, "NbPstateHi", 2);
            if (std::string(spoilt[0]) == "NbPstateThreshold")
                setNodeKey(0, "NbPstateThreshold", 9);
            else if (std::string(spoilt[0]) == "NBData0/FID")
                setStateKey(0, 0, "FID", 0x40);
            else
                setStateKey(0, 0, "ID", 4);
            const uint32_t f5x170 = reg(0, 5, F5x170);
            const uint32_t nbp0 = reg(0, 5, F5x160);
            boxes.clear();
            EXPECT_FALSE(dialog->acceptsLoad());
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes.front().find(spoilt[1]), std::string::npos) << boxes.front();
            EXPECT_EQ(reg(0, 5, F5x170), f5x170);
            EXPECT_EQ(reg(0, 5, F5x160), nbp0);
        }
    }
}

TEST_F(NBPageCadiMureTest, MureLoadsMemPstateAndFastMstateDis)
{
    build("mure");
    // Kept so that the refused load can be shown to leave DCT1 alone, and to supply a valid value
    // for the key afterwards.
    const uint32_t dct1 = dram()->controller1();
    // Wider than the bit: the whole load is refused before any write (it was left alone while
    // the rest was written).
    setNodeKey(0, "FastMstateDisDCT1", 2);
    setNodeKey(0, "FastMstateDisDCT0", 1);
    setStateKey(0, 2, "MEMPSTATE", 1);
    const uint32_t dct0 = reg(0, 2, 0x2E0);
    const uint32_t nbp2 = reg(0, 5, F5x160 + 8);
    boxes.clear();
    // DCT0 and MEMPSTATE have valid new values in the same configuration; they must not be written
    // either, as one bad key stops everything.
    EXPECT_FALSE(dialog->acceptsLoad());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes.front().find("NodeSetting/Node0/FastMstateDisDCT1 = 2 is wider than its register field, which "
                                 "holds 0 to 1 (1 bit)."),
              std::string::npos)
        << boxes.front();
    EXPECT_EQ(dram()->controller1(), dct1);
    EXPECT_EQ(reg(0, 2, 0x2E0), dct0);
    EXPECT_EQ(reg(0, 5, F5x160 + 8), nbp2);
    // Puts DCT1's own bit back as 0 or 1, which makes the configuration valid. The load then has
    // to change DCT0 and the MemPstate bit of state 2, at 168h, and leave DCT1 as it was.
    setNodeKey(0, "FastMstateDisDCT1", dct1 & FAST_MSTATE_DIS ? 1 : 0);
    load();
    EXPECT_EQ(dram()->controller1() & FAST_MSTATE_DIS, dct1 & FAST_MSTATE_DIS);
    EXPECT_EQ(reg(0, 2, 0x2E0) & FAST_MSTATE_DIS, FAST_MSTATE_DIS);
    EXPECT_EQ((reg(0, 5, F5x160 + 8) >> 18) & 1, 1u);
    EXPECT_EQ(stateKey(0, 2, "MEMPSTATE"), 1u);
    // And back: the stored bit survives a save.
    save();
    EXPECT_EQ((reg(0, 5, F5x160 + 8) >> 18) & 1, 1u);
    // The save switches between the controllers and must leave DCT1 selected, as it found it.
    EXPECT_EQ(reg(0, 1, 0x10C) & 1, 1u);
}

TEST_F(NBPageCadiMureTest, TwoMureNodesLoadTheHighestNodesFastMstateDis)
{
    build(mureTwoNodes());
    // Both nodes' keys were stored from the same pair of controllers, so they agree at the start.
    EXPECT_EQ(nodeKey(1, "FastMstateDisDCT1"), nodeKey(0, "FastMstateDisDCT1"));
    // The keys now contradict each other. Nodes are loaded in ascending order to the same
    // registers on device 18, so node 1's value is the one that remains.
    setNodeKey(0, "FastMstateDisDCT0", 0);
    setNodeKey(1, "FastMstateDisDCT0", 1);
    load();
    EXPECT_EQ(reg(0, 2, 0x2E0) & FAST_MSTATE_DIS, FAST_MSTATE_DIS);
    EXPECT_EQ(devicesWriting("2:2E0"), std::set<std::string>{"18"});
}

// A key the tree lacks (a state beyond the stored ones) skips that state, with a log line;
// the rest of the load goes on.
TEST_F(NBPageCadiMureTest, MissingStateKeySkipsThatStateAndTheLoadGoesOn)
{
    build("cadi-2node");
    setStateKey(0, 0, "FID", 0x13);
    setNodeKey(1, "NBPStateSize", 5); // NBData4 of node 1 does not exist
    setStateKey(1, 0, "FID", 0x14);
    const uint32_t f5x170 = reg(0, 5, F5x170);
    // Flipping the lowest bit gives a value that differs from the register and still fits the
    // two-bit field.
    const uint32_t hi = ((f5x170 >> 6) & 3) ^ 1;
    setNodeKey(0, "NbPstateHi", hi);
    CapturedDebugLog log;
    load();
    EXPECT_EQ(linesWith(log, "NodeSetting/Node1/NBData4/ID holds no value"), 1);
    EXPECT_EQ((reg(0, 5, F5x160) >> 1) & 0x1F, 0x13u);
    EXPECT_EQ((reg(1, 5, F5x160) >> 1) & 0x1F, 0x14u);
    EXPECT_EQ((reg(0, 5, F5x170) >> 6) & 3, hi);
    // Both nodes share a single reload, and a skipped state neither prevents nor repeats it.
    EXPECT_EQ(reloads, 1);
}

TEST_F(NBPageCadiMureTest, SavedFileLoadsBackToTheSameRegisters)
{
    for (const char* preset : {"cadi", "mure"}) {
        SCOPED_TRACE(preset);
        build(preset);
        // One edit of each sort: a combo box and a flag of D18F5x170, the VID of state 1 and the
        // enable of state 2.
        choose(inEditor<QComboBox>("m_NbPstateThreshold"), 5);
        inEditor<QCheckBox>("m_SwNbPstateLoDis")->setChecked(true);
        choose(box(1, 0), 0x31);
        check(2, 3)->setChecked(true);
        save();
        std::vector<uint32_t> saved;
        for (uint16_t offset : {0x160, 0x164, 0x168, 0x16C, 0x170})
            saved.push_back(reg(0, 5, offset));
        // The registers are spoilt behind the page's back, so equality at the end can only come
        // from the load. In D18F5x170 just the two edited fields are cleared, 11:9 and bit 14; its
        // other bits keep their saved values.
        for (uint16_t offset : {0x160, 0x164, 0x168, 0x16C})
            machine_().pokeNode(0, 5, offset, 0);
        machine_().pokeNode(0, 5, F5x170, saved[4] & ~((7u << 9) | (1u << 14)));
        load();
        std::vector<uint32_t> loaded;
        for (uint16_t offset : {0x160, 0x164, 0x168, 0x16C, 0x170})
            loaded.push_back(reg(0, 5, offset));
        EXPECT_EQ(loaded, saved);
    }
}

// ---------------------------------------------------------------------------------------------
// Start-up and registry

TEST_F(NBPageCadiMureTest, EveryNodeGetsItsEditorAndDelay)
{
    for (const char* preset : {"cadi", "cadi-2node", "mure"}) {
        SCOPED_TRACE(preset);
        build(preset);
        ASSERT_NE(page(), nullptr);
        // One editor per node, including nodes whose CPUs are not ticked.
        EXPECT_EQ(page()->findChild<QStackedWidget*>()->count(), int(machine->topology().nodes().size()));
        for (const Node* node : machine->topology().nodes())
            EXPECT_EQ(nodeKey(node->id, "Delay"), 0u);
    }
    build(mureTwoNodes());
    EXPECT_NE(qobject_cast<NBPStateConfigControllerMure*>(page()), nullptr);
}

TEST(NBPStateConfigRegistry, CadiAndMureMakeTheirPages)
{
    using Registry = FamilyFactory<NBPStateConfigController, NBPStateConfigParam>;
    for (CPUFeatures::Family family : {CPUFeatures::Cadi, CPUFeatures::Mure})
        EXPECT_NE(Registry::factoryFor(family), nullptr) << family;
    // Different factories, so neither family is served by the other's page.
    EXPECT_NE(Registry::factoryFor(CPUFeatures::Cadi), Registry::factoryFor(CPUFeatures::Mure));
}

} // namespace

namespace {

// A configuration whose NBPStateSize counts an NB P-state it does not hold is refused whole by
// the check of every load, naming the key, before any register is written (a load once went on
// without a box, passing over the state). Should the receiver of every configuration load be
// reached all the same, it still passes over that state and writes every other stored value.
TEST(NBPageCadiLoadFailure, ASizeBeyondTheStoredStatesIsRefusedBeforeAnyWrite)
{
    // This test has no fixture, so it resets the configuration and installs the box handler
    // itself, and undoes both at the end.
    Configuration::resetForTesting();
    std::vector<std::string> shown;
    MessageBoxes::setHandler([&shown](const MessageBoxes::Request& request) {
        shown.push_back(request.title.toStdString() + ": " + request.text.toStdString());
        return MessageBoxes::defaultAnswer(request);
    });
    {
        // The inner block destroys the machine and its dialog while the handler is still in place.
        // The handler refers to the local list of boxes, so it must be removed before the test
        // returns.
        GridTestMachine machine(QString("cadi-2node"));
        PStateTableController& table = machine.table();
        ASSERT_NE(table.configController(), nullptr);
        setStateKey(0, 0, "FID", 0x13);
        // Node 1's tree holds every NB P-state of the node; the last one loses its keys.
        config().child("NodeSetting").child("Node1").child("NBData3").clear();
        // A size of 4 counts positions 0 to 3, and position 3 was just cleared, so its ID is the
        // first key found missing.
        setNodeKey(1, "NBPStateSize", 4);
        setStateKey(1, 0, "FID", 0x14);
        const uint32_t node1 = machine.machine().peekNode(1, 5, F5x160);
        EXPECT_FALSE(table.configController()->acceptsLoad());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown.front(), "Configuration Error: Configuration file could not be loaded. "
                                 "NodeSetting/Node1/NBPStateSize is 4, but the file holds no NodeSetting/Node1/NBData3/ID.");
        // Node 1's state 0 had a valid new FID, 14h, and must still be untouched after the
        // refusal.
        EXPECT_EQ(machine.machine().peekNode(1, 5, F5x160), node1);
        shown.clear();
        // Goes straight to the receiver, past the check that has just refused the configuration,
        // and is expected to show no box.
        table.onConfigLoaded();
        EXPECT_TRUE(shown.empty()) << shown.front();
        // Entry 0 of both nodes is written although entry 3 of node 1 is passed over.
        EXPECT_EQ((machine.machine().peekNode(0, 5, F5x160) >> 1) & 0x1F, 0x13u);
        EXPECT_EQ((machine.machine().peekNode(1, 5, F5x160) >> 1) & 0x1F, 0x14u);
    }
    MessageBoxes::setHandler(MessageBoxes::Handler());
    Configuration::resetForTesting();
}

} // namespace
