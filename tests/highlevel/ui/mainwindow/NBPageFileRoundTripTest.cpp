// The NB page saved to a file and opened in a new start: every box of the page changed once
// (the NbPstateHi and NbPstateLo boxes too, which name the active NB P-states, so that the
// states a Save wrote are no longer the ones the page shows afterwards), Save CPUs, File > Save
// As; then a fresh machine from the same preset and a fresh window, File > Open or -load: every
// register holds what the Save wrote. Cadi and Mure, and the Sorn and Pirk page of fixed NBP0 and
// NBP1 beside them.

#include "app/FamilyFactory.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/AppController.h"
#include "highlevel/ui/mainwindow/CPUTreeSelector.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/PowerSchemeManager.h"
#include "lowlevel/SystemAccessor.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "tests/support/ConnectWarningFilter.h"
#include "tests/support/RegisterSnapshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

typedef FamilyFactory<AppController, std::pair<SystemAccessor*, PowerSchemeManager*>> WindowFactory;

const QStringList ACCEPTED_WARNINGS = {
    "QMetaObject::connectSlotsByName: No matching signal for on_m_NbPsC0TimerCmb_textChanged(QString)",
    "QMetaObject::connectSlotsByName: No matching signal for on_m_BoostSrcCmb_textChanged(QString)"};

constexpr int CLICK = -1;
constexpr int NEXT = -2;

// A box of the NB page and what the user makes of it: a combo box's new item (NEXT: the item
// after the shown one), or a click.
struct Box
{
    const char* name;
    int item;
};

// A column of every NB P-state row: the next item of a combo box, or a click.
struct Cell
{
    int column;
    bool combo;
};

struct NBPageCase
{
    const char* preset;
    std::vector<Box> boxes;
    std::vector<Cell> cells;
    // The boxes are saved before the cells change: Sorn and Pirk take an NB VID only once
    // NbPsCtrlDis is set in the register.
    bool saveBoxesFirst = false;
};

void PrintTo(const NBPageCase& c, std::ostream* os)
{
    *os << c.preset;
}

// D18F5x170 starts at 9 on these machines (NbPstateHi 0, NbPstateLo 1): afterwards the page
// shows NB P-states 2 and 3, and not 0 and 1, which the Save wrote.
const std::vector<Box> F5X170_BOXES = {{"m_NbPstateHi", 2},        {"m_nbpstatelo", 3},
                                       {"m_nbpstatemaxval", 3},    {"m_NbPstateThreshold", 5},
                                       {"m_SwNbPstateLoDis", CLICK}, {"m_NbPstateDisOnP0", CLICK}};
const std::vector<Box> MURE_BOXES = {{"m_fastMstateDisdct0", CLICK}, {"m_fastMstateDisdct1", CLICK}};
// NbVid, NbDid, NbFid, NbPstateEn; Mure adds MemPstate.
const std::vector<Cell> CADI_CELLS = {{0, true}, {1, false}, {2, true}, {3, false}};
const std::vector<Cell> MURE_CELLS = {{0, true}, {1, false}, {2, true}, {3, false}, {4, false}};

std::vector<Box> joined(std::vector<Box> first, const std::vector<Box>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// D18F6x94 and D18F6x90; the threshold's switch (off at start) before its box, which it
// enables. The sync boxes write no register, and NbPsForceReq, a request the file does not
// carry, is left to the register: both are left out.
const std::vector<Box> SORN_BOXES = {
    {"m_NbPs0ResTmrMinCmb", NEXT}, {"m_NbPs1ResTmrMinCmb", NEXT},  {"m_NbPsC0TimerCmb", NEXT},
    {"m_NbPsNonC0TimerCmb", NEXT}, {"m_CpuPstateThrEnCheck", CLICK}, {"m_CpuPstateThrCmb", NEXT},
    {"m_NbPs1N0TransDmaChk", CLICK}, {"m_NbPs1GnbSlowIgnChk", CLICK}, {"m_NbPsCtrlDis", CLICK}};
// The NB VIDs of NBP0 and NBP1.
const std::vector<Cell> SORN_CELLS = {{0, true}};

const NBPageCase CASES[] = {
    {"cadi", F5X170_BOXES, CADI_CELLS},
    {"cadi-2node", F5X170_BOXES, CADI_CELLS},
    {"cadi-acpi", F5X170_BOXES, CADI_CELLS},
    {"mure", joined(F5X170_BOXES, MURE_BOXES), MURE_CELLS},
    {"sorn", SORN_BOXES, SORN_CELLS, true},
    {"pirk", SORN_BOXES, SORN_CELLS, true},
    {"pirk2", SORN_BOXES, SORN_CELLS, true},
};

class NBPageFileRoundTrip : public ::testing::TestWithParam<NBPageCase>
{
protected:
    NBPageFileRoundTrip()
    {
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes.push_back(request.title.toStdString() + ": " + request.text.toStdString());
            return MessageBoxes::defaultAnswer(request);
        });
        MessageBoxes::setFileHandler([this](const MessageBoxes::FileRequest&) { return file; });
        file = dir.filePath("nb.vnx");
    }

    ~NBPageFileRoundTrip() override
    {
        window.reset();
        machine.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
        MessageBoxes::setFileHandler(MessageBoxes::FileHandler());
    }

    // A start of the program: a fresh machine from the preset and a fresh window.
    void start()
    {
        window.reset();
        machine.reset();
        machine.reset(new GridTestMachine(QString::fromLatin1(GetParam().preset)));
        const std::pair<SystemAccessor*, PowerSchemeManager*> param(&machine->accessor(), nullptr);
        window.reset(WindowFactory::createForSystem(machine->accessor(), param));
        ASSERT_NE(window, nullptr);
        boxes.clear();
    }

    ConfigController* dialog() const { return window->tableController()->configController(); }
    RegisterSnapshot registers() const { return RegisterSnapshot(machine->machine()); }

    static void pick(QComboBox* box, int item)
    {
        box->setCurrentIndex(item);
        emit box->activated(item);
        emit box->textActivated(box->itemText(item));
    }

    // Every box of the case on every node's editor.
    void changeBoxes()
    {
        for (const Box& choice : GetParam().boxes) {
            if (choice.item == CLICK) {
                const QList<QCheckBox*> found = dialog()->findChildren<QCheckBox*>(choice.name);
                ASSERT_FALSE(found.isEmpty()) << choice.name;
                for (QCheckBox* box : found) {
                    ASSERT_TRUE(box->isEnabled()) << choice.name;
                    box->click();
                }
                continue;
            }
            const QList<QComboBox*> found = dialog()->findChildren<QComboBox*>(choice.name);
            ASSERT_FALSE(found.isEmpty()) << choice.name;
            for (QComboBox* box : found) {
                ASSERT_TRUE(box->isEnabled()) << choice.name;
                const int item = choice.item == NEXT ? (box->currentIndex() + 1) % box->count() : choice.item;
                ASSERT_NE(box->currentIndex(), item) << choice.name;
                pick(box, item);
            }
        }
    }

    // Every cell of the case in every row of every node's editor.
    void changeCells()
    {
        for (QTableWidget* rows : dialog()->findChildren<QTableWidget*>("m_NBPStates")) {
            ASSERT_GT(rows->rowCount(), 0);
            for (int row = 0; row < rows->rowCount(); ++row) {
                for (const Cell& cell : GetParam().cells) {
                    QWidget* widget = rows->cellWidget(row, cell.column);
                    if (cell.combo) {
                        QComboBox* box = qobject_cast<QComboBox*>(widget);
                        ASSERT_NE(box, nullptr) << "row " << row << " column " << cell.column;
                        pick(box, (box->currentIndex() + 1) % box->count());
                    } else {
                        QCheckBox* box = qobject_cast<QCheckBox*>(widget);
                        ASSERT_NE(box, nullptr) << "row " << row << " column " << cell.column;
                        box->click();
                    }
                }
            }
        }
    }

    // Every CPU ticked, Save CPUs; the registers as the Save left them.
    void saveCPUs()
    {
        const RegisterSnapshot before = registers();
        CPUTreeSelector* tree = dialog()->findChild<CPUTreeSelector*>("m_cpuSelector");
        for (const CPU* cpu : machine->accessor().topology()->cpus())
            tree->check(*cpu);
        dialog()->findChild<QPushButton*>("m_cpus_save")->click();
        ASSERT_TRUE(boxes.empty()) << boxes.front();
        saved = registers();
        ASSERT_FALSE(before.differencesTo(saved).empty());
    }

    void fileSaveAs() { QMetaObject::invokeMethod(window.get(), "onSaveConfigAs"); }
    void fileOpen() { QMetaObject::invokeMethod(window.get(), "onLoadConfig"); }

    ConnectWarningFilter connectWarnings{ACCEPTED_WARNINGS};
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<GridTestMachine> machine;
    std::unique_ptr<AppController> window;
    std::vector<std::string> boxes;
    RegisterSnapshot saved;
};

TEST_P(NBPageFileRoundTrip, ANewStartOpeningTheFileHasEveryRegisterTheSaveWrote)
{
    start();
    changeBoxes();
    if (GetParam().saveBoxesFirst)
        saveCPUs();
    changeCells();
    saveCPUs();
    fileSaveAs();
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    for (const bool commandLine : {false, true}) {
        SCOPED_TRACE(commandLine ? "-load" : "File > Open");
        start();
        ASSERT_FALSE(saved.differencesTo(registers()).empty());
        if (commandLine)
            window->startWith({"vantrel", "-load", file});
        else
            fileOpen();
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        const RegisterSnapshot now = registers();
        EXPECT_TRUE(saved.differencesTo(now).empty()) << saved.describeDifferencesTo(now);
    }
}

std::string caseName(const ::testing::TestParamInfo<NBPageCase>& info)
{
    std::string name = info.param.preset;
    for (char& ch : name)
        if (ch == '-')
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Presets, NBPageFileRoundTrip, ::testing::ValuesIn(CASES), caseName);

} // namespace
