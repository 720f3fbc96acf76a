// An NB register that could not be read while the settings dialog was built: a file saved in
// that run carries no keys for its fields, File > Open of it (in the same run and on another
// machine) leaves those fields as the machine holds them, and every other page takes the file.
// The NB boxes of such a field show no value, and the Sorn page's check of D18F6x90 says when
// that register could not be read.

#include "app/Configuration.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/AppController.h"
#include "highlevel/ui/mainwindow/CPUTreeSelector.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/editors/PStateConfigController.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "app/FamilyFactory.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/PowerSchemeManager.h"
#include "lowlevel/SystemAccessor.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "tests/support/ConnectWarningFilter.h"

#include <QCheckBox>
#include <QComboBox>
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

namespace {

typedef FamilyFactory<AppController, std::pair<SystemAccessor*, PowerSchemeManager*>> WindowFactory;

constexpr uint32_t MSR_C001_0064 = 0xC0010064u;
constexpr uint32_t MSR_C001_006B = 0xC001006Bu;
constexpr uint16_t D18F3xDC = 0xDC;
constexpr uint32_t NBPS_CTRL_DIS = 1u << 30; // D18F6x90
constexpr uint32_t NBPS_LOCK = 1u << 20;     // D18F6x90

const QStringList ACCEPTED_WARNINGS = {
    "QMetaObject::connectSlotsByName: No matching signal for on_m_NbPsC0TimerCmb_textChanged(QString)",
    "QMetaObject::connectSlotsByName: No matching signal for on_m_BoostSrcCmb_textChanged(QString)"};

// A register of node 0 that cannot be read, and the register whose NB fields it leaves unread
// (the same one, except D18F1x10C, the select of the D18F2x2E0 copies), with field bits the
// other machine holds otherwise.
struct Unread
{
    const char* preset;
    const char* name;
    int function;
    uint16_t offset;
    int fieldFunction;
    uint16_t fieldOffset;
    uint32_t otherBits;
    // The boxes of the unread fields: combo boxes and check boxes.
    std::vector<const char*> combos;
    std::vector<const char*> checks;
};

void PrintTo(const Unread& c, std::ostream* os)
{
    *os << c.preset << " " << c.name;
}

const std::vector<const char*> F5X170_COMBOS = {"m_NbPstateThreshold", "m_NbPstateHi", "m_nbpstatelo",
                                                "m_nbpstatemaxval"};
const std::vector<const char*> F5X170_CHECKS = {"m_SwNbPstateLoDis", "m_NbPstateDisOnP0"};
const std::vector<const char*> F6X94_COMBOS = {"m_NbPs0ResTmrMinCmb", "m_NbPs1ResTmrMinCmb", "m_NbPsC0TimerCmb",
                                               "m_NbPsNonC0TimerCmb", "m_CpuPstateThrCmb"};
const std::vector<const char*> F6X94_CHECKS = {"m_CpuPstateThrEnCheck", "m_NbPs1N0TransDmaChk"};
const std::vector<const char*> DCT_CHECKS = {"m_fastMstateDisdct0", "m_fastMstateDisdct1"};
// NbPstateThreshold bit 9, NbPstateDisOnP0 bit 13.
constexpr uint32_t F5X170_OTHER = (1u << 9) | (1u << 13);
// NbPsC0Timer bit 23, CpuPstateThrEn bit 3.
constexpr uint32_t F6X94_OTHER = (1u << 23) | (1u << 3);
constexpr uint32_t FAST_MSTATE_DIS = 1u << 30;
// An NB P-state's FID bit 1 and VID bit 10.
constexpr uint32_t NB_STATE_OTHER = (1u << 1) | (1u << 10);

const Unread UNREAD[] = {
    {"cadi", "D18F5x170", 5, 0x170, 5, 0x170, F5X170_OTHER, F5X170_COMBOS, F5X170_CHECKS},
    {"mure", "D18F5x170", 5, 0x170, 5, 0x170, F5X170_OTHER, F5X170_COMBOS, F5X170_CHECKS},
    {"mure", "D18F2x2E0", 2, 0x2E0, 2, 0x2E0, FAST_MSTATE_DIS, {}, DCT_CHECKS},
    {"mure", "D18F1x10C", 1, 0x10C, 2, 0x2E0, FAST_MSTATE_DIS, {}, DCT_CHECKS},
    {"sorn", "D18F6x94", 6, 0x94, 6, 0x94, F6X94_OTHER, F6X94_COMBOS, F6X94_CHECKS},
    {"pirk", "D18F6x94", 6, 0x94, 6, 0x94, F6X94_OTHER, F6X94_COMBOS, F6X94_CHECKS},
    {"pirk2", "D18F6x94", 6, 0x94, 6, 0x94, F6X94_OTHER, F6X94_COMBOS, F6X94_CHECKS},
    {"cadi", "D18F5x160", 5, 0x160, 5, 0x160, NB_STATE_OTHER, {}, {}},
    {"cadi", "D18F5x164", 5, 0x164, 5, 0x164, NB_STATE_OTHER, {}, {}},
    {"mure", "D18F5x160", 5, 0x160, 5, 0x160, NB_STATE_OTHER, {}, {}},
};

class NBUnreadRegisterFile : public ::testing::TestWithParam<Unread>
{
protected:
    NBUnreadRegisterFile()
    {
        qRegisterMetaType<CorePStateTable::CorePStateTableList*>("CorePStateTable::CorePStateTableList*");
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes.push_back(request.title.toStdString() + ": " + request.text.toStdString());
            return MessageBoxes::defaultAnswer(request);
        });
        MessageBoxes::setFileHandler([this](const MessageBoxes::FileRequest&) { return file; });
    }

    ~NBUnreadRegisterFile() override
    {
        window.reset();
        machine.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
        MessageBoxes::setFileHandler(MessageBoxes::FileHandler());
    }

    // The window as the entry point makes it; prepare runs on the machine before.
    void make(const char* preset, const std::function<void(sim::Machine&)>& prepare)
    {
        window.reset();
        machine.reset();
        machine.reset(new GridTestMachine(QString::fromLatin1(preset)));
        prepare(machine->machine());
        const std::pair<SystemAccessor*, PowerSchemeManager*> param(&machine->accessor(), nullptr);
        window.reset(WindowFactory::createForSystem(machine->accessor(), param));
        ASSERT_NE(window, nullptr);
        boxes.clear();
    }

    void makeUnread(const Unread& c)
    {
        make(c.preset, [&c](sim::Machine& m) {
            m.addFault(sim::Fault::pci(0, c.function, c.offset, sim::Access::Read));
        });
    }

    ConfigController* dialog() const { return window->tableController()->configController(); }
    sim::Machine& m() const { return machine->machine(); }

    template <class T>
    T* widget(const char* name) const
    {
        T* found = dialog()->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The ramp time box of the transition settings page; Mure has no such page.
    QComboBox* rampBox() const { return dialog()->findChild<QComboBox*>("m_vsRampSlamTime"); }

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

    // C001_0064..6B of every CPU, then D18F3xDC of every node.
    std::vector<uint64_t> pstateRegisters() const
    {
        std::vector<uint64_t> values;
        for (int cpu = 0; cpu < m().cpuCount(); ++cpu)
            for (uint32_t reg = MSR_C001_0064; reg <= MSR_C001_006B; ++reg)
                values.push_back(m().peekMsr(cpu, reg));
        for (int node = 0; node < m().nodeCount(); ++node)
            values.push_back(m().peekNode(node, 3, D18F3xDC));
        return values;
    }

    // What a user does: picks the ramp time (where the page has one) and, when asked, another
    // VID on row 1 of the P-state page, ticks every CPU and clicks Save.
    void chooseAndSave(int rampIndex, bool otherVid)
    {
        if (QComboBox* ramp = rampBox()) {
            ramp->setCurrentIndex(rampIndex);
            emit ramp->activated(rampIndex);
        }
        if (otherVid) {
            QComboBox* box = vidBox(1);
            ASSERT_NE(box, nullptr);
            emit box->textActivated(box->itemText(box->currentIndex() == 0 ? 1 : 0));
        }
        CPUTreeSelector* tree = widget<CPUTreeSelector>("m_cpuSelector");
        for (const CPU* cpu : machine->accessor().topology()->cpus())
            tree->check(*cpu);
        widget<QPushButton>("m_cpus_save")->click();
    }

    void fileSave() { QMetaObject::invokeMethod(window.get(), "onSaveConfigAs"); }
    void fileOpen() { QMetaObject::invokeMethod(window.get(), "onLoadConfig"); }

    // A ramp time other than the one the machine shows now.
    int otherRamp() const
    {
        QComboBox* ramp = rampBox();
        return ramp && ramp->currentIndex() == 1 ? 2 : 1;
    }

    // What the user chose before File > Save: a ramp time and the P-state registers.
    struct Saved
    {
        int ramp;
        std::vector<uint64_t> registers;
    };

    Saved chooseSaveAndFileSave()
    {
        const int ramp = otherRamp();
        chooseAndSave(ramp, true);
        fileSave();
        return Saved{ramp, pstateRegisters()};
    }

    // No box, and the transition and P-state pages took the file.
    void expectFileTaken(const Saved& saved)
    {
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        EXPECT_EQ(pstateRegisters(), saved.registers);
        if (rampBox()) {
            EXPECT_EQ(rampBox()->currentIndex(), saved.ramp);
        }
    }

    ConnectWarningFilter connectWarnings{ACCEPTED_WARNINGS};
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<GridTestMachine> machine;
    std::unique_ptr<AppController> window;
    std::vector<std::string> boxes;
};

// The file saved with the register unread opens in the same run: no box, the register as the
// machine holds it, and the ramp time and the P-state VID the user saved before File > Save.
TEST_P(NBUnreadRegisterFile, OpensInTheSameRunAndEveryOtherPageTakesIt)
{
    const Unread& c = GetParam();
    file = dir.filePath("unread.vnx");
    makeUnread(c);
    const uint32_t unread = m().peekNode(0, c.fieldFunction, c.fieldOffset);
    const Saved saved = chooseSaveAndFileSave();
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    const int ramp = saved.ramp;

    chooseAndSave(ramp == 1 ? 2 : 1, true);
    ASSERT_NE(pstateRegisters(), saved.registers);

    fileOpen();
    expectFileTaken(saved);
    EXPECT_EQ(m().peekNode(0, c.fieldFunction, c.fieldOffset), unread);
}

// A file saved where the register could not be read, opened on another machine whose register
// holds other values, readable or not; and a file saved where it could be read, opened where it
// cannot. The fields keep the machine's values, every other page takes the file.
TEST_P(NBUnreadRegisterFile, OpensOnAnotherMachineThatKeepsItsOwnFields)
{
    struct Run
    {
        bool savedUnread;
        bool openedUnread;
    };
    const Unread& c = GetParam();
    file = dir.filePath("other.vnx");
    for (const Run run : {Run{true, false}, Run{true, true}, Run{false, true}}) {
        SCOPED_TRACE(std::string("saved ") + (run.savedUnread ? "unread" : "read") + ", opened "
                     + (run.openedUnread ? "unread" : "read"));
        make(c.preset, [&c, &run](sim::Machine& machine) {
            if (run.savedUnread)
                machine.addFault(sim::Fault::pci(0, c.function, c.offset, sim::Access::Read));
        });
        const Saved saved = chooseSaveAndFileSave();
        ASSERT_TRUE(boxes.empty()) << boxes.front();
        const int ramp = saved.ramp;

        uint32_t own = 0;
        make(c.preset, [&c, &run, &own](sim::Machine& machine) {
            own = machine.peekNode(0, c.fieldFunction, c.fieldOffset) ^ c.otherBits;
            machine.pokeNode(0, c.fieldFunction, c.fieldOffset, own);
            if (run.openedUnread)
                machine.addFault(sim::Fault::pci(0, c.function, c.offset, sim::Access::Read));
        });
        ASSERT_NE(pstateRegisters(), saved.registers);
        if (rampBox()) {
            ASSERT_NE(rampBox()->currentIndex(), ramp);
        }

        fileOpen();
        expectFileTaken(saved);
        EXPECT_EQ(m().peekNode(0, c.fieldFunction, c.fieldOffset), own);
    }
}

// The disabled boxes of the fields never read show no value: no item, neither ticked nor clear.
// Once the register reads again, Cancel shows its values in plain two-state boxes.
TEST_P(NBUnreadRegisterFile, BoxesOfFieldsNeverReadShowNoValue)
{
    const Unread& c = GetParam();
    makeUnread(c);
    for (const char* name : c.combos) {
        QComboBox* box = widget<QComboBox>(name);
        EXPECT_FALSE(box->isEnabled()) << name;
        EXPECT_EQ(box->currentIndex(), -1) << name;
    }
    for (const char* name : c.checks) {
        QCheckBox* box = widget<QCheckBox>(name);
        EXPECT_FALSE(box->isEnabled()) << name;
        EXPECT_EQ(box->checkState(), Qt::PartiallyChecked) << name;
    }

    m().clearFaults();
    widget<QPushButton>("m_cancel")->click();
    for (const char* name : c.combos)
        EXPECT_GE(widget<QComboBox>(name)->currentIndex(), 0) << name;
    for (const char* name : c.checks) {
        QCheckBox* box = widget<QCheckBox>(name);
        EXPECT_NE(box->checkState(), Qt::PartiallyChecked) << name;
        EXPECT_FALSE(box->isTristate()) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Registers, NBUnreadRegisterFile, ::testing::ValuesIn(UNREAD),
                         [](const ::testing::TestParamInfo<Unread>& info) {
                             return std::string(info.param.preset) + "_" + info.param.name;
                         });

// A Save of another NB VID while D18F6x90 cannot be read: the box says so, nothing is written.
TEST_F(NBUnreadRegisterFile, SornPageSaysWhenD18F6x90CouldNotBeRead)
{
    for (const char* preset : {"sorn", "pirk", "pirk2"}) {
        SCOPED_TRACE(preset);
        make(preset, [](sim::Machine& machine) {
            machine.pokeNode(0, 6, 0x90, (machine.peekNode(0, 6, 0x90) | NBPS_CTRL_DIS) & ~NBPS_LOCK);
        });
        QComboBox* nbVid = qobject_cast<QComboBox*>(widget<QTableWidget>("m_NBPStates")->cellWidget(0, 0));
        ASSERT_NE(nbVid, nullptr);
        nbVid->setCurrentIndex(nbVid->currentIndex() + 1);
        emit nbVid->textActivated(nbVid->currentText());
        widget<CPUTreeSelector>("m_cpuSelector")->check(*machine->accessor().topology()->cpus().front());
        m().addFault(sim::Fault::pci(0, 6, 0x90, sim::Access::Read));
        m().setTracing(true);
        m().clearTrace();
        widget<QPushButton>("m_cpus_save")->click();
        EXPECT_EQ(boxes, std::vector<std::string>{"Vantrel: D18F6x90 could not be read. NB Vid cannot be changed."});
        for (const sim::TraceEntry& entry : m().trace())
            EXPECT_FALSE(entry.write) << entry.reg;
    }
}

} // namespace
