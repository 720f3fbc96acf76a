// The P-state pages of Sorn, Pirk (and Pirk2), Cadi and Mure on their simulated machines,
// each made through the page registry as the settings dialog makes it.

#include "highlevel/ui/editors/PStateConfigController.h"
#include "highlevel/ui/editors/PStateConfigParam.h"
#include "highlevel/ui/editors/PStatePageSupport.h"

#include "app/ChildIterator.h"
#include "app/ConfigException.h"
#include "app/Configuration.h"
#include "app/ConfigurationFile.h"
#include "app/ValueIterator.h"
#include "app/FamilyFactory.h"
#include "app/LogStream.h"
#include "app/Logger.h"
#include "app/OStreamAppender.h"
#include "features/CPUBoostSettingsInstances.h"
#include "highlevel/ui/MessageBoxes.h"
#include "lowlevel/CPU.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "tests/support/CheckRefusal.h"
#include "transition/CorePStateTransitioner.h"
#include "tests/support/SimulatedPlatform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

constexpr uint32_t PSTATE_MSR = 0xC0010064u;
constexpr uint64_t ENABLE = 1ull << 63;

Configuration& key(const std::string& path)
{
    Configuration* cursor = &Configuration::instance();
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        std::size_t bracket = part.find('[');
        if (bracket == std::string::npos) {
            cursor = &cursor->child(part);
        } else {
            cursor = &cursor->child(part.substr(0, bracket));
            cursor = &cursor->index(static_cast<unsigned>(std::stoi(part.substr(bracket + 1))));
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return *cursor;
}

std::string pstatePath(const std::string& root, int t, int p)
{
    return root + "/pstateTable[" + std::to_string(t) + "]/pstate[" + std::to_string(p) + "]";
}

// The field keys stored under one P-state, sorted.
std::vector<std::string> fieldKeys(const std::string& root, int t, int p)
{
    ValueIterator element = key(root + "/pstateTable[" + std::to_string(t) + "]/pstate").begin();
    for (int i = 0; i < p; ++i)
        ++element;
    std::vector<std::string> names;
    for (ChildIterator it = element.childrenBegin(); it != element.childrenEnd(); ++it)
        names.push_back(it.name());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

std::string className(const QObject* object)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status);
    std::string name = status == 0 ? demangled : typeid(*object).name();
    std::free(demangled);
    return name;
}

// The columns of the two row layouts.
struct Layout
{
    int vid, code1, code2, frequency, voltage, current;
};
const Layout SORN_PIRK{3, 1, 2, 6, 7, 8};   // Enable, FID/DIDMSD, DID/DIDLSD, VID, IddDiv, IddValue, ...
const Layout CADI_MURE{1, 3, 2, 5, 6, 7};   // Enable, CpuVid, CpuDid, CpuFid, NbPState, ...

class LaterPStatePage
{
public:
    explicit LaterPStatePage(const QString& preset, const std::function<void(sim::Machine&)>& prepare = nullptr)
        : platform(preset)
    {
        Configuration::resetForTesting();
        resetCPUBoostSettingsForTests();
        Configuration::instance().child("useCOFVID").setValue<bool>(false);
        Configuration::instance().child("displayDisabledPStates").setValue<bool>(false);
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes.push_back(request.title.toStdString() + ": " + request.text.toStdString());
            return QMessageBox::Ok;
        });
        if (prepare)
            prepare(platform.machine());
        open();
    }
    // The program started again on the machine as it is: a fresh configuration, tables and page.
    void restart()
    {
        page.reset();
        tables.reset();
        Configuration::resetForTesting();
        resetCPUBoostSettingsForTests();
        Configuration::instance().child("useCOFVID").setValue<bool>(false);
        Configuration::instance().child("displayDisabledPStates").setValue<bool>(false);
        // Start-up makes the boost model, which gives its keys their types.
        PStatePageSupport::boostStateCount(&platform.accessor());
        open();
    }
    void open()
    {
        CorePStateTableListFactoryParam param(&platform.accessor(), CorePStateTable::Msr, true, false);
        tables.reset(FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
            platform.accessor(), param));
        openPage();
    }
    // The page anew over the tables as they are.
    void openPage()
    {
        page.reset();
        page.reset(FamilyFactory<PStateConfigController, PStateConfigParam>::createForSystem(
            platform.accessor(), PStateConfigParam{&platform.accessor(), tables.get(), nullptr}));
    }
    ~LaterPStatePage()
    {
        page.reset();
        tables.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
        Configuration::resetForTesting();
        resetCPUBoostSettingsForTests();
    }

    QWidget* shown() const { return page->findChild<QStackedWidget*>()->currentWidget(); }
    QTableWidget* grid() const { return shown()->findChild<QTableWidget*>("m_pstateTable"); }
    QComboBox* combo(int row, int column) const { return qobject_cast<QComboBox*>(grid()->cellWidget(row, column)); }
    QString cell(int row, int column) const { return grid()->item(row, column)->text(); }
    QComboBox* insertPoint() const { return shown()->findChild<QComboBox*>("m_insertPoint"); }
    void click(const char* name) { shown()->findChild<QPushButton*>(name)->click(); }
    std::vector<std::string> headers() const
    {
        std::vector<std::string> names;
        for (int row = 0; row < grid()->rowCount(); ++row)
            names.push_back(grid()->verticalHeaderItem(row)->text().toStdString());
        return names;
    }
    std::vector<std::string> columns() const
    {
        std::vector<std::string> names;
        for (int column = 0; column < grid()->columnCount(); ++column)
            names.push_back(grid()->horizontalHeaderItem(column)->text().toStdString());
        return names;
    }
    void save()
    {
        CPUTopology::CPUs cpus = platform.accessor().topology()->cpus();
        page->onSave(cpus);
    }
    void selectRows(std::initializer_list<int> rows)
    {
        grid()->clearSelection();
        for (int row : rows)
            grid()->selectionModel()->select(grid()->model()->index(row, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    uint64_t msr(int n) const { return platform.machine().peekMsr(0, PSTATE_MSR + n); }
    unsigned pstateMaxVal() const { return (platform.machine().peekNode(0, 3, 0xDC) >> 8) & 7; }
    // C001_0064..6B of every CPU, then PstateMaxVal: what a path must leave alone, whole.
    std::vector<uint64_t> registers() const
    {
        std::vector<uint64_t> values;
        for (int cpu = 0; cpu < platform.machine().cpuCount(); ++cpu)
            for (uint32_t n = 0; n < 8; ++n)
                values.push_back(platform.machine().peekMsr(cpu, PSTATE_MSR + n));
        values.push_back(pstateMaxVal());
        return values;
    }

    SimulatedPlatform platform;
    std::unique_ptr<CorePStateTable::CorePStateTableList> tables;
    std::unique_ptr<PStateConfigController> page;
    std::vector<std::string> boxes;
};

// Collects what the program logs while it lives.
class LogCapture
{
public:
    LogCapture() : appender(log, L"cerr", false)
    {
        appender.setThreshold(LogLevel::DEBUG);
        appender.setHeader(false);
        Logger::addGlobalAppender(appender);
        rootLogger.setThreshold(LogLevel::WARN);
    }
    ~LogCapture()
    {
        rootLogger.setThreshold(LogLevel::NONE);
        Logger::removeGlobalAppenders();
    }
    std::string text() const
    {
        const std::wstring all = log.str();
        return std::string(all.begin(), all.end());
    }
    int count(const std::string& what) const
    {
        int n = 0;
        const std::string all = text();
        for (std::size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + 1))
            ++n;
        return n;
    }

private:
    std::wostringstream log;
    OStreamAppender appender;
};

void setMsr(sim::Machine& machine, int n, uint64_t value, int cpus)
{
    for (int cpu = 0; cpu < cpus; ++cpu)
        machine.pokeMsr(cpu, PSTATE_MSR + n, value);
}

TEST(LaterPStatePages, RegistryMakesEachFamilysPage)
{
    struct Case { const char* preset; const char* page; const char* view; };
    for (Case c : {Case{"sorn", "PStateConfigControllerSorn", "PStateEditControllerSorn"},
                   Case{"pirk", "PStateConfigControllerPirk", "PStateEditControllerPirk"},
                   Case{"pirk2", "PStateConfigControllerPirk", "PStateEditControllerPirk"},
                   Case{"cadi", "PStateConfigControllerCadi", "PStateEditControllerCadi"},
                   Case{"mure", "PStateConfigControllerMure", "PStateEditControllerMure"}}) {
        LaterPStatePage p(c.preset);
        ASSERT_TRUE(p.page) << c.preset;
        EXPECT_EQ(className(p.page.get()), c.page);
        EXPECT_EQ(className(p.shown()), c.view);
    }
}

// A CPU's edit view is made when the CPU is first shown, from the tables and the unfused
// switch as they are then.
TEST(LaterPStatePages, ViewOfACPUIsMadeWhenFirstShown)
{
    struct Case { const char* preset; int vidColumn; };
    for (Case c : {Case{"vesk", 3}, Case{"sorn", SORN_PIRK.vid}, Case{"pirk", SORN_PIRK.vid},
                   Case{"cadi", CADI_MURE.vid}, Case{"mure", CADI_MURE.vid}}) {
        SCOPED_TRACE(c.preset);
        LaterPStatePage p(c.preset);
        QStackedWidget* stack = p.page->findChild<QStackedWidget*>();
        const CPUTopology::CPUs& cpus = p.platform.accessor().topology()->cpus();
        ASSERT_GT(cpus.size(), 1u);
        EXPECT_EQ(stack->count(), 1);
        QWidget* first = p.shown();

        CorePStateTableListFactoryParam param(&p.platform.accessor(), CorePStateTable::Msr, true, false);
        std::unique_ptr<CorePStateTable::CorePStateTableList> fresh(
            FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
                p.platform.accessor(), param));
        CorePStateTable* last = fresh->tableForCPU(cpus.back());
        ASSERT_GT(last->pstates.size(), 1u);
        delete last->pstates.back();
        last->pstates.pop_back();
        p.page->onPStatesUpdated(fresh.get());
        p.page->allowUnfusedValuesToggled(true);
        p.tables.swap(fresh);
        EXPECT_EQ(stack->count(), 1);

        p.page->onCPUSelected(cpus.back());
        EXPECT_EQ(stack->count(), 2);
        EXPECT_NE(p.shown(), first);
        EXPECT_EQ(p.grid()->rowCount(), static_cast<int>(last->pstates.size()));
        EXPECT_EQ(p.combo(0, c.vidColumn)->count(), 128);
        p.page->onCPUSelected(cpus.front());
        EXPECT_EQ(p.shown(), first);
        EXPECT_EQ(stack->count(), 2);
    }
}

TEST(LaterPStatePages, FormsHeadersAndInsertLabel)
{
    struct Case { const char* preset; const char* form; const char* title; std::vector<std::string> columns;
                  const char* label; bool wholeRows; };
    const std::vector<Case> cases = {
        {"sorn", "PStateEditControllerSornClass", "PStateEditControllerSorn",
         {"Enable", "FID", "DID", "VID", "IddDiv", "IddValue", "Frequency", "Voltage", "Current"}, "Insert At:", false},
        {"pirk", "PStateEditControllerPirkClass", "PStateEditControllerPirk",
         {"Enable", "DIDMSD", "DIDLSD", "VID", "IddDiv", "IddValue", "Frequency", "Voltage", "Current"}, "Insert At:",
         false},
        {"cadi", "PStateEditViewCadiClass", "PStateEditViewCadi",
         {"Enable", "CpuVid", "CpuDid", "CpuFid", "NbPState", "Frequency", "Voltage", "Current"}, "Insert at:", true},
        {"mure", "PStateEditViewMureClass", "PStateEditViewMure",
         {"Enable", "CpuVid", "CpuDid", "CpuFid", "NbPState", "Frequency", "Voltage", "Current"}, "Insert at:", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        LaterPStatePage p(c.preset);
        EXPECT_EQ(p.shown()->objectName().toStdString(), c.form);
        EXPECT_EQ(p.shown()->windowTitle().toStdString(), c.title);
        EXPECT_EQ(p.columns(), c.columns);
        QLabel* label = nullptr;
        for (QLabel* l : p.shown()->findChildren<QLabel*>())
            if (l->text() == c.label)
                label = l;
        EXPECT_TRUE(label);
        EXPECT_EQ(p.grid()->selectionBehavior() == QAbstractItemView::SelectRows, c.wholeRows);
    }
}

TEST(LaterPStatePages, ListCountsFusedAndUnfused)
{
    // Mure limits from D18F5x17C: MaxVid 10h, MinVid 98h.
    auto mureLimits = [](sim::Machine& m) { m.pokeNode(0, 5, 0x17C, 0x10u | (0x98u << 10)); };
    struct Case { const char* preset; std::function<void(sim::Machine&)> prepare; Layout layout;
                  int code1, code2, vid, code1Unfused, code2Unfused, vidUnfused; };
    const std::vector<Case> cases = {
        {"sorn", nullptr, SORN_PIRK, 32, 10, 0x40 - 0x0C + 1, 32, 10, 128},
        {"pirk", nullptr, SORN_PIRK, 26, 4, 0x40 - 0x14 + 1, 32, 16, 128},
        {"cadi", nullptr, CADI_MURE, 48, 5, 0x48 - 0x06 + 1, 48, 5, 128},
        {"mure", mureLimits, CADI_MURE, 48, 5, 137, 48, 5, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        LaterPStatePage p(c.preset, c.prepare);
        EXPECT_EQ(p.combo(0, c.layout.code1)->count(), c.code1);
        EXPECT_EQ(p.combo(0, c.layout.code2)->count(), c.code2);
        EXPECT_EQ(p.combo(0, c.layout.vid)->count(), c.vid);
        p.page->allowUnfusedValuesToggled(true);
        EXPECT_EQ(p.combo(0, c.layout.code1)->count(), c.code1Unfused);
        EXPECT_EQ(p.combo(0, c.layout.code2)->count(), c.code2Unfused);
        EXPECT_EQ(p.combo(0, c.layout.vid)->count(), c.vidUnfused);
        EXPECT_EQ(p.combo(0, c.layout.vid)->itemText(c.vidUnfused - 1), "0x7F");
    }
    LaterPStatePage sorn("sorn");
    EXPECT_EQ(sorn.combo(0, 2)->itemText(8), "0x08");
    EXPECT_EQ(sorn.combo(0, 2)->itemText(9), "0x0E");
}

TEST(LaterPStatePages, CodesOutsideTheListsShowAnEmptyComboAndAreKept)
{
    struct Case { const char* preset; int row, column, cpus; uint64_t value; };
    for (Case c : {Case{"sorn", 2, 2, 4, 0x800000280000308Aull},      // DID 0Ah
                   Case{"pirk", 2, 1, 2, 0x80000110000059A0ull},      // DIDMSD 1Ah
                   Case{"pirk", 1, 2, 2, 0x8000011000004814ull},      // DIDLSD 4
                   Case{"cadi", 2, 3, 8, 0x8000015A00002030ull},      // FID 30h
                   Case{"cadi", 3, 2, 8, 0x8000015A00002951ull}}) {   // DID 5
        SCOPED_TRACE(std::string(c.preset) + " column " + std::to_string(c.column));
        LaterPStatePage p(c.preset, [&](sim::Machine& m) { setMsr(m, c.row, c.value, c.cpus); });
        EXPECT_EQ(p.combo(c.row, c.column)->currentIndex(), -1);
        EXPECT_TRUE(p.combo(c.row, c.column)->currentText().isEmpty());
        p.page->onCancel();
        // Nothing changed on screen: a Save is a Cancel and writes nothing.
        p.save();
        EXPECT_EQ(p.msr(c.row), c.value);
    }
    // Mure: with unfused values the list ends at 7Fh, so VID 90h shows nothing.
    LaterPStatePage mure("mure", [](sim::Machine& m) { setMsr(m, 7, 0x8000014000012000ull | (0x90ull << 9), 4); });
    mure.page->allowUnfusedValuesToggled(true);
    EXPECT_EQ(mure.combo(7, 1)->currentIndex(), -1);
}

TEST(LaterPStatePages, Cells)
{
    LaterPStatePage sorn("sorn", [](sim::Machine& m) {
        setMsr(m, 1, 0x8000012D000020D0ull, 4);  // IddDiv 1, IddValue 2Dh
        setMsr(m, 2, 0x8000032D00003080ull, 4);  // IddDiv 3
        setMsr(m, 3, 0x800000280000482Full, 4);  // DID 0Fh: no divisor
    });
    EXPECT_EQ(sorn.cell(1, 4), "0x01");
    EXPECT_EQ(sorn.cell(1, 5), "0x2D");
    EXPECT_EQ(sorn.cell(1, 8), "4.500 A");
    EXPECT_EQ(sorn.cell(2, 8), "0.000 A");
    EXPECT_EQ(sorn.combo(3, 2)->currentIndex(), -1);
    EXPECT_EQ(sorn.cell(3, 6), "0 MHz");
    // A new row at the bottom.
    sorn.insertPoint()->setCurrentIndex(sorn.insertPoint()->count() - 1);
    sorn.click("m_add");
    const int last = sorn.grid()->rowCount() - 1;
    EXPECT_EQ(sorn.cell(last, 4), "0x00");
    EXPECT_EQ(sorn.cell(last, 5), "0x00");
    EXPECT_EQ(sorn.cell(last, 8), "0.000 A");
    EXPECT_EQ(sorn.combo(last, 3)->currentText(), "0x0C");
    // A FID pick refreshes only the frequency.
    const QString voltage = sorn.cell(0, 7), current = sorn.cell(0, 8);
    emit sorn.combo(0, 1)->textActivated("0x08");
    EXPECT_EQ(sorn.cell(0, 6), "2400 MHz");
    EXPECT_EQ(sorn.cell(0, 7), voltage);
    EXPECT_EQ(sorn.cell(0, 8), current);

    LaterPStatePage pirk("pirk");
    const QString pirkVoltage = pirk.cell(0, 7);
    emit pirk.combo(0, 1)->textActivated("0x03");  // DIDMSD 3: 3200 / 4
    EXPECT_EQ(pirk.cell(0, 6), "800 MHz");
    emit pirk.combo(0, 2)->textActivated("0x02");  // DIDLSD 2: 3200 / 4.5
    EXPECT_EQ(pirk.cell(0, 6), "711 MHz");
    EXPECT_EQ(pirk.cell(0, 7), pirkVoltage);
    emit pirk.combo(0, 3)->textActivated("0x20");
    EXPECT_EQ(pirk.cell(0, 7), "1.150 V");
    EXPECT_EQ(pirk.cell(0, 8), "1.600 A");

    LaterPStatePage cadi("cadi");
    emit cadi.combo(0, 1)->textActivated("0x40");
    EXPECT_EQ(cadi.cell(0, 6), "0.750 V");
    EXPECT_EQ(cadi.cell(0, 5), "4200 MHz");
    EXPECT_EQ(cadi.cell(0, 7), "9.000 A");

    LaterPStatePage mure("mure", [](sim::Machine& m) { setMsr(m, 1, 0x800001400001F018ull, 4); });  // VID F8h
    emit mure.combo(0, 1)->textActivated("0x40");
    EXPECT_EQ(mure.cell(0, 6), "1.150 V");
    EXPECT_EQ(mure.cell(1, 6), "0.000 V");
    EXPECT_EQ(mure.cell(0, 7), "6.400 A");
}

TEST(LaterPStatePages, IndexesWithTwoBoostStates)
{
    auto twoBoosted = [](sim::Machine& m) { m.pokeNode(0, 4, 0x15C, 0x0B); };
    struct Case { const char* preset; std::function<void(sim::Machine&)> prepare; };
    for (const Case& c : {Case{"sorn", twoBoosted}, Case{"pirk", twoBoosted}, Case{"cadi", nullptr},
                          Case{"mure", nullptr}}) {
        SCOPED_TRACE(c.preset);
        LaterPStatePage p(c.preset, c.prepare);
        ASSERT_GE(p.tables->front()->pstates.size(), 3u);
        EXPECT_EQ(p.tables->front()->pstates[0]->softwareIndex(), -2);
        EXPECT_EQ(p.tables->front()->pstates[1]->softwareIndex(), -1);
        EXPECT_EQ(p.headers()[0], "PState Pb0");
        EXPECT_EQ(p.headers()[1], "PState Pb1");
        Configuration::instance().child("useCOFVID").setValue<bool>(true);  // no row limit, no register write
        p.insertPoint()->setCurrentIndex(0);
        p.click("m_add");
        EXPECT_EQ(p.headers()[0], "PState Pb0");
        EXPECT_EQ(p.headers()[1], "PState Pb1");
        EXPECT_EQ(p.headers()[2], "PState P0");
        p.save();
        const auto& saved = p.tables->front()->pstates;
        EXPECT_EQ(saved[0]->softwareIndex(), -1);
        EXPECT_EQ(saved[1]->softwareIndex(), -1);
        EXPECT_EQ(saved[2]->softwareIndex(), 0);
        EXPECT_EQ(saved[2]->hardwareIndex(), 2);
        // After a delete the other rows keep their indexes and names.
        p.selectRows({0});
        p.click("m_delete");
        EXPECT_EQ(p.headers()[0], "PState Pb1");
        EXPECT_EQ(p.headers()[1], "PState P0");
    }
}

TEST(LaterPStatePages, Pirk2IndexesNeverGoNegative)
{
    LaterPStatePage p("pirk2", [](sim::Machine& m) { m.pokeNode(0, 4, 0x15C, 0x08); });
    p.insertPoint()->setCurrentIndex(0);
    p.click("m_add");
    EXPECT_EQ(p.headers(), (std::vector<std::string>{"PState P0", "PState P1", "PState P2", "PState P3"}));
    p.save();
    for (CorePState* pstate : p.tables->front()->pstates)
        EXPECT_GE(pstate->softwareIndex(), 0);
}

TEST(LaterPStatePages, StoredKeys)
{
    struct Case { const char* preset; std::vector<std::string> keys; };
    for (const Case& c : {Case{"sorn", {"Enable", "FID", "DID", "VID", "IddValue", "IddDiv"}},
                          Case{"pirk", {"Enable", "DIDLSD", "DIDMSD", "VID", "IddValue", "IddDiv"}},
                          Case{"cadi", {"Enable", "FID", "DID", "VID", "NBPState", "IddValue", "IddDiv"}},
                          Case{"mure", {"Enable", "FID", "DID", "VID", "NBPState", "IddValue", "IddDiv"}}}) {
        SCOPED_TRACE(c.preset);
        LaterPStatePage p(c.preset);
        // A stored P-state, custom or in the snapshot, also names its register, and whether the
        // firmware capped it.
        std::vector<std::string> custom = c.keys;
        custom.push_back("HwIndex");
        EXPECT_EQ(fieldKeys("cpuSettings", 0, 0), sorted(custom));
        EXPECT_FALSE(key(pstatePath("cpuSettings", 0, 0) + "/Enable").getValue<bool>());
        custom.push_back("FirmwareCapped");
        EXPECT_EQ(fieldKeys("System", 0, 1), sorted(custom));
        Configuration::instance().child("useCOFVID").setValue<bool>(true);  // no row limit
        p.click("m_add");
        p.save();
        EXPECT_EQ(fieldKeys("cpuSettings", 0, 1), sorted(custom));
    }
}

TEST(LaterPStatePages, SornAndPirkSwitchOffCOFVIDAtConstruction)
{
    for (const char* preset : {"sorn", "pirk", "pirk2"}) {
        SCOPED_TRACE(preset);
        SimulatedPlatform platform{QString(preset)};
        Configuration::resetForTesting();
        resetCPUBoostSettingsForTests();
        Configuration::instance().child("useCOFVID").setValue<bool>(true);
        Configuration::instance().child("TrackPMin").setValue<bool>(false);
        CorePStateTableListFactoryParam param(&platform.accessor(), CorePStateTable::Msr, true, false);
        std::unique_ptr<CorePStateTable::CorePStateTableList> tables(
            FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
                platform.accessor(), param));
        std::unique_ptr<PStateConfigController> page(FamilyFactory<PStateConfigController, PStateConfigParam>::createForSystem(
            platform.accessor(), PStateConfigParam{&platform.accessor(), tables.get(), nullptr}));
        EXPECT_FALSE(key("useCOFVID").getValue<bool>());
        EXPECT_TRUE(key("TrackPMin").getValue<bool>());
        page.reset();
        Configuration::resetForTesting();
        resetCPUBoostSettingsForTests();
    }
}

// NbPState is one bit: a stored value wider than that refuses the whole load (it was skipped
// with a warning while the rest of the P-state was written). The check names the key and what
// the bit holds, and the load itself, should it meet such a value, throws before any write.
TEST(LaterPStatePages, NBPStateWiderThanItsBitRefusesTheLoad)
{
    for (const char* preset : {"cadi", "mure"}) {
        LaterPStatePage p(preset);
        for (unsigned stored : {1u, 0u}) {
            SCOPED_TRACE(std::string(preset) + " " + std::to_string(stored));
            key(pstatePath("System", 0, 0) + "/NBPState").setValue<unsigned int>(stored);
            EXPECT_EQ(checkRefusal(*p.page), "");
            p.page->restoreSystemPStateTables();
            EXPECT_EQ((p.msr(0) >> 22) & 1, stored);
        }
        for (unsigned stored : {256u, 2u, 1000u}) {
            SCOPED_TRACE(std::string(preset) + " " + std::to_string(stored));
            key(pstatePath("System", 0, 0) + "/NBPState").setValue<unsigned int>(stored);
            const uint64_t before = p.msr(0);
            EXPECT_EQ(checkRefusal(*p.page), "System/pstateTable[0]/pstate[0]/NBPState = " + std::to_string(stored)
                                                 + " is wider than its register field, which holds 0 to 1 (1 bit).");
            EXPECT_THROW(p.page->restoreSystemPStateTables(), ConfigException);
            EXPECT_EQ(p.msr(0), before);
        }
    }
}

// A field's value one beyond it refuses the load the same way on every layout of fields (it
// was skipped with a warning while the rest of the P-state was written).
TEST(LaterPStatePages, OutOfRangeValueRefusesTheLoad)
{
    struct Case { const char* preset; const char* field; unsigned value; const char* holds; };
    for (Case c : {Case{"sorn", "FID", 0x20, "0 to 31 (5 bits)"}, Case{"pirk", "DIDMSD", 0x20, "0 to 31 (5 bits)"},
                   Case{"cadi", "FID", 0x40, "0 to 63 (6 bits)"}, Case{"mure", "VID", 0x100, "0 to 255 (8 bits)"}}) {
        SCOPED_TRACE(c.preset);
        LaterPStatePage p(c.preset);
        const uint64_t before = p.msr(1);
        key(pstatePath("System", 0, 1) + "/" + c.field).setValue<unsigned int>(c.value);
        EXPECT_EQ(checkRefusal(*p.page), "System/pstateTable[0]/pstate[1]/" + std::string(c.field) + " = "
                                             + std::to_string(c.value) + " is wider than its register field, which holds "
                                             + c.holds + ".");
        EXPECT_THROW(p.page->restoreSystemPStateTables(), ConfigException);
        EXPECT_EQ(p.msr(1), before);
    }
}

TEST(LaterPStatePages, RowLimitEightWithoutCOFVID)
{
    auto eightStates = [](sim::Machine& m) {
        for (int n = 5; n < 8; ++n)
            setMsr(m, n, 0x8000002800006002ull, 4);
    };
    auto pirkEight = [](sim::Machine& m) {
        for (int n = 3; n < 8; ++n)
            setMsr(m, n, 0x8000011000005830ull, 2);
    };
    auto cadiEight = [](sim::Machine& m) { setMsr(m, 7, 0x8000015A0000504Cull, 8); };
    struct Case { const char* preset; std::function<void(sim::Machine&)> prepare; };
    for (const Case& c : {Case{"sorn", eightStates}, Case{"pirk", pirkEight}, Case{"cadi", cadiEight},
                          Case{"mure", nullptr}}) {
        SCOPED_TRACE(c.preset);
        LaterPStatePage p(c.preset, c.prepare);
        ASSERT_EQ(p.grid()->rowCount(), 8);
        Configuration::instance().child("useCOFVID").setValue<bool>(false);
        p.click("m_add");
        EXPECT_EQ(p.grid()->rowCount(), 8);
        ASSERT_EQ(p.boxes.size(), 1u);
        EXPECT_EQ(p.boxes[0], "Cannot add PState: The maximum number of supported PStates may not be exceeded");
        Configuration::instance().child("useCOFVID").setValue<bool>(true);
        p.click("m_add");
        EXPECT_EQ(p.grid()->rowCount(), 9);
    }
}

TEST(LaterPStatePages, SaveWritesTheRegistersAndKeepsTheCurrents)
{
    struct Case { const char* preset; Layout layout; const char* vid; int vidShift; uint64_t vidMask; };
    for (Case c : {Case{"sorn", SORN_PIRK, "0x20", 9, 0x7F}, Case{"pirk", SORN_PIRK, "0x20", 9, 0x7F},
                   Case{"cadi", CADI_MURE, "0x20", 9, 0x7F}, Case{"mure", CADI_MURE, "0x40", 9, 0xFF}}) {
        SCOPED_TRACE(c.preset);
        LaterPStatePage p(c.preset);
        const uint64_t idd = p.msr(1) >> 32;
        emit p.combo(1, c.layout.vid)->textActivated(c.vid);
        p.save();
        EXPECT_EQ((p.msr(1) >> c.vidShift) & c.vidMask, QString(c.vid).toUInt(nullptr, 16));
        EXPECT_EQ(p.msr(1) >> 32, idd);
        EXPECT_EQ(key("cpuSettings/pstateTable[0]/source").getValue<std::string>(), "custom");
        EXPECT_EQ(key(pstatePath("cpuSettings", 0, 1) + "/VID").getValue<unsigned int>(),
                  QString(c.vid).toUInt(nullptr, 16));
        EXPECT_EQ(key(pstatePath("System", 0, 1) + "/VID").getValue<unsigned int>(),
                  QString(c.vid).toUInt(nullptr, 16));
        EXPECT_EQ(p.combo(1, c.layout.vid)->currentText(), c.vid);  // the grid shows it after Save
    }
}

// A write that failed half-way sets no PstateMaxVal: the field stays as it was.
TEST(LaterPStatePages, SornFailedWriteLeavesPStateMaxVal)
{
    for (unsigned maxValBefore : {3u, 6u, 7u}) {
        SCOPED_TRACE(maxValBefore);
        LaterPStatePage p("sorn", [](sim::Machine& m) { setMsr(m, 5, 0x8000002800006002ull, 4); });
        ASSERT_EQ(p.grid()->rowCount(), 6);
        p.platform.machine().pokeNode(0, 3, 0xDC, (p.platform.machine().peekNode(0, 3, 0xDC) & ~0x700u) |
                                                      (maxValBefore << 8));
        const uint64_t p3 = p.msr(3);
        emit p.combo(0, 3)->textActivated("0x10");
        emit p.combo(3, 3)->textActivated("0x30");
        // Every CPU's table stops at C001_0067, so no table's own write sets the field.
        p.platform.machine().addFault(sim::Fault::msr(PSTATE_MSR + 3, sim::Access::Write));
        LogCapture log;
        p.save();
        p.platform.machine().clearFaults();
        EXPECT_EQ((p.msr(0) >> 9) & 0x7F, 0x10u);
        EXPECT_EQ(p.msr(3), p3);
        EXPECT_EQ(p.pstateMaxVal(), maxValBefore);
        EXPECT_EQ(log.count("Writing the P-state registers failed"), 4) << log.text();  // one per table
    }
}

TEST(LaterPStatePages, CadiAndMureLeavePStateMaxValToTheTable)
{
    for (const char* preset : {"cadi", "mure"}) {
        SCOPED_TRACE(preset);
        LaterPStatePage p(preset);
        const int rows = p.grid()->rowCount();
        // Disable the last row: the highest enabled hardware index becomes rows - 2.
        qobject_cast<QCheckBox*>(p.grid()->cellWidget(rows - 1, 0))->setChecked(false);
        p.save();
        EXPECT_EQ(p.pstateMaxVal(), static_cast<unsigned>(rows - 2));
        EXPECT_EQ(p.msr(rows - 1) >> 63, 0u);
    }
}

// A ninth row has index 8: each CPU's table is refused before its first write, and the next
// table is still tried.
TEST(LaterPStatePages, NinthCadiRowRefusesEachTableBeforeAnyWrite)
{
    LaterPStatePage p("cadi", [](sim::Machine& m) { setMsr(m, 7, 0x8000015A0000504Cull, 8); });
    Configuration::instance().child("useCOFVID").setValue<bool>(true);
    p.insertPoint()->setCurrentIndex(p.insertPoint()->count() - 1);
    p.click("m_add");
    ASSERT_EQ(p.grid()->rowCount(), 9);
    emit p.combo(0, 1)->textActivated("0x10");
    p.save();  // every CPU's table gets the nine rows; nothing written with useCOFVID
    Configuration::instance().child("useCOFVID").setValue<bool>(false);
    std::vector<uint64_t> before;
    for (int cpu = 0; cpu < 8; ++cpu)
        before.push_back(p.platform.machine().peekMsr(cpu, PSTATE_MSR));
    LogCapture log;
    p.page->onPStatesUpdated(p.tables.get());  // a custom list reaches the registers
    EXPECT_EQ(log.count("Writing the P-state registers failed"), 8) << log.text();
    for (int cpu = 0; cpu < 8; ++cpu)
        EXPECT_EQ(p.platform.machine().peekMsr(cpu, PSTATE_MSR), before[cpu]) << cpu;
}

TEST(LaterPStatePages, NonCustomLoadAsksForOneReload)
{
    for (const char* preset : {"sorn", "cadi"}) {
        SCOPED_TRACE(preset);
        LaterPStatePage p(preset);
        key("cpuSettings/pstateTable[0]/source").setValue<std::string>("msr");
        std::vector<CorePStateTable::Source> reloads;
        QObject::connect(p.page.get(), &PStateConfigController::reloadPStates,
                         [&](CorePStateTable::Source s) { reloads.push_back(s); });
        p.page->onConfigLoaded();
        EXPECT_EQ(reloads, std::vector<CorePStateTable::Source>{CorePStateTable::Msr});
    }
}

TEST(LaterPStatePages, CustomLoadIndexesByTheBoostCount)
{
    for (const char* preset : {"cadi", "mure"}) {
        SCOPED_TRACE(preset);
        LaterPStatePage p(preset);
        emit p.combo(2, 1)->textActivated("0x20");
        p.save();
        // A file with the same custom tables loads back.
        p.page->onConfigLoaded();
        const auto& loaded = p.tables->front()->pstates;
        EXPECT_EQ(loaded[0]->softwareIndex(), -1);
        EXPECT_EQ(loaded[1]->softwareIndex(), -1);
        EXPECT_EQ(loaded[2]->softwareIndex(), 0);
        EXPECT_EQ(loaded[2]->vid(), 0x20);
        EXPECT_EQ(p.headers()[2], "PState P0");
    }
}

// -- Row indexes, PstateMaxVal and deleted P-states, on every family with indexed rows --------

void clearEnable(sim::Machine& machine, int n)
{
    for (int cpu = 0; cpu < machine.cpuCount(); ++cpu)
        machine.pokeMsr(cpu, PSTATE_MSR + n, machine.peekMsr(cpu, PSTATE_MSR + n) & ~ENABLE);
}

void tick(LaterPStatePage& p, int row)
{
    qobject_cast<QCheckBox*>(p.grid()->cellWidget(row, 0))->setChecked(true);
}

// The switch under which a page writes nothing: rows beyond the registers may be added.
const char* noWriteSwitch(const std::string& preset)
{
    return preset == "taly" ? "usePStateControl" : "useCOFVID";
}

void setNoWrite(const std::string& preset, bool on)
{
    Configuration::instance().child(noWriteSwitch(preset)).setValue<bool>(preset == "taly" ? !on : on);
}

// Rows beyond the registers, added while the page writes no register, never reach one once
// the page writes again: the table's write is refused, and PstateMaxVal stays as it was,
// whether the tables arrive anew or a later edit is saved.
TEST(LaterPStatePages, RowsBeyondTheRegistersChangeNoRegisterNorPStateMaxVal)
{
    struct Case { const char* preset; int rows; };
    for (Case c : {Case{"vesk", 9}, Case{"vesk", 7}, Case{"vesk-gfx", 7}, Case{"sorn", 10}, Case{"pirk", 10},
                   Case{"pirk2", 10}, Case{"taly", 10}}) {
        for (bool laterEdit : {false, true}) {
            SCOPED_TRACE(std::string(c.preset) + " " + std::to_string(c.rows) + (laterEdit ? " edit, Save" : ""));
            LaterPStatePage p(c.preset);
            const std::vector<uint64_t> before = p.registers();
            setNoWrite(c.preset, true);
            while (p.grid()->rowCount() < c.rows) {
                p.insertPoint()->setCurrentIndex(p.insertPoint()->count() - 1);
                p.click("m_add");
                tick(p, p.grid()->rowCount() - 1);
            }
            ASSERT_EQ(p.grid()->rowCount(), c.rows);
            p.save();
            setNoWrite(c.preset, false);
            LogCapture log;
            if (laterEdit) {
                QCheckBox* enable = qobject_cast<QCheckBox*>(p.grid()->cellWidget(1, 0));
                ASSERT_TRUE(enable->isChecked());
                enable->setChecked(false);
                p.save();
            } else {
                p.page->onPStatesUpdated(p.tables.get());  // the custom tables reach the page again
            }
            EXPECT_EQ(p.registers(), before);
        }
    }
}

// A table with a gap (register 1 disabled, so not listed); a row added at the bottom or
// below the gap gets a register of its own: Save changes no other register.
TEST(LaterPStatePages, AddedRowNeverSharesARegister)
{
    for (const char* preset : {"vesk", "taly", "sorn", "pirk", "cadi", "mure"}) {
        for (int at : {-1, 1}) {
            SCOPED_TRACE(std::string(preset) + (at < 0 ? " at Bottom" : " below the gap"));
            LaterPStatePage p(preset, [](sim::Machine& m) { clearEnable(m, 1); });
            setNoWrite(preset, false);
            const int rows = p.grid()->rowCount();
            ASSERT_EQ(p.tables->front()->pstates[1]->hardwareIndex(), 2);
            std::vector<uint64_t> before;
            for (int n = 0; n < 8; ++n)
                before.push_back(p.msr(n));
            p.insertPoint()->setCurrentIndex(at < 0 ? p.insertPoint()->count() - 1 : at);
            p.click("m_add");
            // Vesk and Mure use every register: below the last there is none free.
            const bool refused = at < 0 && (std::string(preset) == "vesk" || std::string(preset) == "mure");
            ASSERT_EQ(p.grid()->rowCount(), rows + (refused ? 0 : 1));
            if (refused) {
                EXPECT_EQ(p.boxes.size(), 1u);
                continue;
            }
            p.save();
            const auto& saved = p.tables->front()->pstates;
            const int added = saved[at < 0 ? rows : at]->hardwareIndex();
            std::set<int> indexes;
            for (const CorePState* pstate : saved)
                indexes.insert(pstate->hardwareIndex());
            EXPECT_EQ(indexes.size(), saved.size());
            for (int n = 0; n < 8; ++n) {
                if (n != added) {  // every bit, the current fields the rows do not show included
                    EXPECT_EQ(p.msr(n), before[static_cast<std::size_t>(n)]) << "register " << n;
                }
            }
        }
    }
}

TEST(LaterPStatePages, SaveWithTwoRowsOnOneRegisterIsRefusedBeforeAnyWrite)
{
    for (const char* preset : {"vesk", "taly", "sorn", "cadi"}) {
        SCOPED_TRACE(preset);
        LaterPStatePage p(preset);
        setNoWrite(preset, false);
        for (CorePStateTable* table : *p.tables)
            table->pstates[1]->setHardwareIndex(0);
        p.page->onCancel();  // the views show the tables again
        std::vector<uint64_t> before;
        for (int n = 0; n < 8; ++n)
            before.push_back(p.msr(n));
        QComboBox* code = p.combo(2, 1);
        emit code->textActivated(code->itemText(code->currentIndex() == 0 ? 1 : 0));
        p.save();
        ASSERT_EQ(p.boxes.size(), 1u);
        EXPECT_EQ(p.boxes[0], "Cannot save PStates: Two PStates use one PState register; nothing was saved.");
        for (int n = 0; n < 8; ++n)
            EXPECT_EQ(p.msr(n), before[static_cast<std::size_t>(n)]) << "register " << n;
        EXPECT_NE(key("cpuSettings/pstateTable[0]/source").getValue<std::string>(), "custom");
    }
}

TEST(LaterPStatePages, DeletedPStateStaysDeleted)
{
    for (const char* preset : {"vesk", "sorn", "cadi"}) {
        SCOPED_TRACE(preset);
        LaterPStatePage p(preset);
        const int rows = p.grid()->rowCount();
        const int deleted = p.tables->front()->pstates[1]->hardwareIndex();
        const uint64_t gone = p.msr(deleted);
        p.selectRows({1});
        p.click("m_delete");
        p.save();
        // Only PstateEn of the register the save gave up goes; its other fields stay.
        EXPECT_EQ(p.msr(deleted), gone & ~ENABLE);
        CorePStateTableListFactoryParam param(&p.platform.accessor(), CorePStateTable::Msr, true, false);
        std::unique_ptr<CorePStateTable::CorePStateTableList> reread(
            FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
                p.platform.accessor(), param));
        EXPECT_EQ(reread->front()->pstates.size(), static_cast<std::size_t>(rows - 1));
    }
}

// A load keeps the source the file names; a word that names none leaves the tables and says so.
TEST(LaterPStatePages, LoadKeepsTheSourceTheConfigurationNames)
{
    struct Case { const char* word; std::vector<CorePStateTable::Source> reloads; int logLines; };
    for (const char* preset : {"vesk", "sorn", "cadi"}) {
        for (const Case& c : {Case{"msr", {CorePStateTable::Msr}, 0}, Case{"pss", {CorePStateTable::Pss}, 0},
                              Case{"xpss", {CorePStateTable::Xpss}, 0}, Case{"fused", {CorePStateTable::Fused}, 0},
                              Case{"auto", {}, 0}, Case{"bogus", {}, 1}}) {
            SCOPED_TRACE(std::string(preset) + " " + c.word);
            LaterPStatePage p(preset);
            key("cpuSettings/pstateTable[0]/source").setValue<std::string>(c.word);
            std::vector<CorePStateTable::Source> reloads;
            QObject::connect(p.page.get(), &PStateConfigController::reloadPStates,
                             [&](CorePStateTable::Source s) { reloads.push_back(s); });
            LogCapture log;
            p.page->onConfigLoaded();
            EXPECT_EQ(reloads, c.reloads);
            EXPECT_EQ(log.count("bogus"), c.logLines) << log.text();
        }
    }
}

// Stored tables of another size: cut to the stored size or extended by clones of the last
// P-state; software indexes never below -1.
TEST(LaterPStatePages, SornAndPirkCustomLoadCutsAndExtends)
{
    struct Case { const char* preset; unsigned size; };
    for (Case c : {Case{"sorn", 3}, Case{"sorn", 7}, Case{"pirk", 2}, Case{"pirk2", 6}}) {
        SCOPED_TRACE(std::string(c.preset) + " " + std::to_string(c.size));
        LaterPStatePage p(c.preset);
        p.save();  // nothing changed: a cancel
        for (std::size_t t = 0; t < p.tables->size(); ++t) {
            const std::string table = "cpuSettings/pstateTable[" + std::to_string(t) + "]";
            key(table + "/source").setValue<std::string>("custom");
            key(table + "/size").setValue<unsigned int>(c.size);
            const auto& pstates = (*p.tables)[t]->pstates;
            for (unsigned i = 0; i < c.size; ++i) {
                const std::size_t from = std::min<std::size_t>(i, pstates.size() - 1);
                p.page->savePState(pstates[from], "cpuSettings", static_cast<int>(t), static_cast<int>(i));
                const std::string at = pstatePath("cpuSettings", static_cast<int>(t), static_cast<int>(i));
                key(at + "/Enable").setValue<bool>(true);
                key(at + "/VID").setValue<unsigned int>(0x20 + i);
            }
        }
        p.page->onConfigLoaded();
        const auto& loaded = p.tables->front()->pstates;
        ASSERT_EQ(loaded.size(), c.size);
        for (unsigned i = 0; i < c.size; ++i) {
            EXPECT_EQ(loaded[i]->hardwareIndex(), static_cast<int>(i));
            EXPECT_GE(loaded[i]->softwareIndex(), -1);
            EXPECT_EQ(loaded[i]->vid(), 0x20 + i);
        }
        EXPECT_EQ(p.grid()->rowCount(), static_cast<int>(c.size));
    }
}

// -- A custom table in the configuration carries each P-state's hardware index ---------------

// C001_0064..6B of every CPU, then PstateMaxVal (D18F3xDC[10:8]) of every node.
std::vector<uint64_t> pstateRegisters(sim::Machine& machine)
{
    std::vector<uint64_t> values;
    for (int cpu = 0; cpu < machine.cpuCount(); ++cpu)
        for (int n = 0; n < 8; ++n)
            values.push_back(machine.peekMsr(cpu, PSTATE_MSR + n));
    for (int node = 0; node < machine.nodeCount(); ++node)
        values.push_back((machine.peekNode(node, 3, 0xDC) >> 8) & 7);
    return values;
}

std::vector<int> hardwareIndexesOf(const CorePStateTable* table)
{
    std::vector<int> indexes;
    for (const CorePState* pstate : table->pstates)
        indexes.push_back(pstate->hardwareIndex());
    return indexes;
}

int registerWrites(sim::Machine& machine)
{
    int count = 0;
    for (const sim::TraceEntry& e : machine.trace())
        count += e.write && (e.space == sim::Space::Msr || e.space == sim::Space::Pci) ? 1 : 0;
    return count;
}

// Registers 1 (and 3) disabled, so the tables have gaps; a row added at a place that keeps a
// gap in the saved table and ticked; Save; the file saved, the program started again and the
// file loaded: every register is as the Save left it.
TEST(LaterPStatePages, SavedCustomTableLoadsBackOntoItsRegisters)
{
    struct Case { const char* preset; std::vector<int> gaps; int insertAt; };
    for (const Case& c : {Case{"vesk", {1, 3}, 1}, Case{"taly", {1}, -1}, Case{"sorn", {1}, -1},
                          Case{"pirk", {1}, -1}, Case{"cadi", {1}, -1}, Case{"mure", {1, 3}, 1}}) {
        SCOPED_TRACE(c.preset);
        LaterPStatePage p(c.preset, [&](sim::Machine& m) {
            for (int n : c.gaps)
                clearEnable(m, n);
        });
        setNoWrite(c.preset, false);
        p.insertPoint()->setCurrentIndex(c.insertAt < 0 ? p.insertPoint()->count() - 1 : c.insertAt);
        p.click("m_add");
        const int added = c.insertAt < 0 ? p.grid()->rowCount() - 1 : c.insertAt;
        tick(p, added);
        p.save();
        ASSERT_TRUE(p.boxes.empty()) << p.boxes.front();
        const std::vector<int> saved = hardwareIndexesOf(p.tables->front());
        const std::vector<uint64_t> expected = pstateRegisters(p.platform.machine());

        QTemporaryDir dir;
        const QString file = dir.filePath("saved.vnx");
        Configuration::instance().setRootName("XVR_Vantrel");
        ConfigurationFile().save(file);
        p.restart();
        setNoWrite(c.preset, false);
        ASSERT_TRUE(ConfigurationFile().load(file, true));
        p.page->onConfigLoaded();
        EXPECT_TRUE(p.boxes.empty());
        EXPECT_EQ(pstateRegisters(p.platform.machine()), expected);
        EXPECT_EQ(hardwareIndexesOf(p.tables->front()), saved);
    }
}

// Every CPU's P-state registers its own: the VIDs of CPU k raised by k.
void giveEveryCPUItsOwnVids(sim::Machine& machine)
{
    for (int cpu = 0; cpu < machine.cpuCount(); ++cpu)
        for (uint32_t n = 0; n < 8; ++n)
            machine.pokeMsr(cpu, PSTATE_MSR + n, machine.peekMsr(cpu, PSTATE_MSR + n) + (uint64_t(cpu) << 9));
}

// The registers of the snapshot (and of a Save) taken while CPU 1's P-state registers could not
// be read; the file saved and opened on a machine whose registers all read: every CPU ends
// with what it held on the first machine, CPU 1 with its own registers, and no CPU with
// another's.
TEST(LaterPStatePages, FileFromARunWithAnUnreadableCPUGivesEveryCPUItsOwnRegisters)
{
    for (const char* preset : {"vesk", "sorn", "pirk", "cadi", "mure", "taly"}) {
        for (bool custom : {false, true}) {
            SCOPED_TRACE(std::string(preset) + (custom ? " custom Save" : " snapshot"));
            QTemporaryDir dir;
            const QString file = dir.filePath("saved.vnx");
            std::vector<uint64_t> expected;
            {
                LaterPStatePage p(preset, [](sim::Machine& m) {
                    giveEveryCPUItsOwnVids(m);
                    for (uint32_t n = 0; n < 8; ++n)
                        m.addFault(sim::Fault::msr(PSTATE_MSR + n, sim::Access::Read, 1));
                });
                setNoWrite(preset, false);
                if (custom) {
                    const int last = p.grid()->rowCount() - 1;
                    qobject_cast<QCheckBox*>(p.grid()->cellWidget(last, 0))->setChecked(false);
                    p.save();
                    ASSERT_EQ(key("cpuSettings/pstateTable[0]/source").getValue<std::string>(), "custom");
                }
                ASSERT_TRUE(p.boxes.empty()) << p.boxes.front();
                expected = p.registers();
                Configuration::instance().setRootName("XVR_Vantrel");
                ASSERT_TRUE(ConfigurationFile().save(file));
            }
            LaterPStatePage fresh(preset, giveEveryCPUItsOwnVids);
            setNoWrite(preset, false);
            ASSERT_TRUE(ConfigurationFile().load(file, true));
            fresh.page->onConfigLoaded();
            EXPECT_TRUE(fresh.boxes.empty()) << fresh.boxes.front();
            std::vector<uint64_t> loaded = fresh.registers();
            if (custom) {
                // PstateMaxVal follows every table of the node, and CPU 1 had none in the first
                // run: only the P-state registers are compared.
                loaded.pop_back();
                expected.pop_back();
            }
            EXPECT_EQ(loaded, expected);
        }
    }
}

TEST(LaterPStatePages, LoadWithTwoPStatesOnOneRegisterIsRefusedBeforeAnyWrite)
{
    for (const char* preset : {"vesk", "taly", "sorn", "cadi"}) {
        SCOPED_TRACE(preset);
        LaterPStatePage p(preset);
        setNoWrite(preset, false);
        tick(p, 0);
        qobject_cast<QCheckBox*>(p.grid()->cellWidget(0, 0))->setChecked(false);  // a change, then Save
        p.save();
        ASSERT_EQ(key("cpuSettings/pstateTable[0]/source").getValue<std::string>(), "custom");
        key(pstatePath("cpuSettings", 0, 2) + "/HwIndex").setValue<unsigned int>(1);
        const std::vector<int> indexes = hardwareIndexesOf(p.tables->front());
        p.platform.machine().clearTrace();
        p.page->onConfigLoaded();
        ASSERT_EQ(p.boxes.size(), 1u);
        EXPECT_EQ(p.boxes[0],
                  "Cannot load PStates: Two PStates of the configuration use one PState register; nothing was loaded.");
        EXPECT_EQ(registerWrites(p.platform.machine()), 0);
        EXPECT_EQ(hardwareIndexesOf(p.tables->front()), indexes);
    }
}

// Add puts the new row after the row above it; the rows below move down one index only as far
// as the first free one, and no row above changes. Without a free register there, Add is refused
// unless the table is not written to registers.
TEST(LaterPStatePages, AddKeepsRowsInAscendingHardwareIndex)
{
    struct Case { const char* preset; std::vector<int> gaps; int insertAt; bool noWrite; std::vector<int> indexes; };
    const std::vector<Case> cases = {
        {"sorn", {1}, 1, false, {0, 1, 2, 3, 4}},
        {"sorn", {3}, 1, false, {0, 1, 2, 3, 4}},
        {"sorn", {}, 0, false, {0, 1, 2, 3, 4, 5}},
        {"sorn", {1}, -1, false, {0, 2, 3, 4, 5}},
        {"pirk", {}, 1, false, {0, 1, 2, 3}},
        {"cadi", {3}, 0, false, {0, 1, 2, 3, 4, 5, 6}},
        {"vesk", {3}, 1, false, {0, 1, 2, 3, 4}},
        {"vesk", {1}, 0, false, {0, 1, 2, 3, 4}},
        {"vesk", {1}, -1, false, {}},
        {"vesk", {1}, -1, true, {0, 2, 3, 4, 5}},
        {"mure", {1}, -1, false, {}},
        {"mure", {1}, 0, false, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"mure", {5}, 3, false, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"mure", {5}, -1, false, {}},
        {"cadi", {}, 0, false, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"taly", {1}, 1, false, {0, 1, 2, 3}},
        {"taly", {}, -1, false, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " at " + std::to_string(c.insertAt) + (c.noWrite ? " no write" : ""));
        LaterPStatePage p(c.preset, [&](sim::Machine& m) {
            for (int n : c.gaps)
                clearEnable(m, n);
        });
        setNoWrite(c.preset, c.noWrite);
        const int rows = p.grid()->rowCount();
        p.insertPoint()->setCurrentIndex(c.insertAt < 0 ? p.insertPoint()->count() - 1 : c.insertAt);
        p.click("m_add");
        if (c.indexes.empty()) {
            EXPECT_EQ(p.grid()->rowCount(), rows);
            ASSERT_EQ(p.boxes.size(), 1u);
            EXPECT_EQ(p.boxes[0], "Cannot add PState: No PState register is free at or below the insert point.");
            continue;
        }
        p.save();
        EXPECT_TRUE(p.boxes.empty());
        EXPECT_EQ(hardwareIndexesOf(p.tables->front()), c.indexes);
    }
}

// Taly: a stored table of four P-states loads into a table whose register 1 is disabled: with
// the stored indexes and, from a file without them, by position; every P-state has a register
// of its own and holds the stored codes, and a later Save is not refused.
TEST(LaterPStatePages, TalyCustomLoadIntoATableWithAGap)
{
    for (bool withIndexes : {true, false}) {
        SCOPED_TRACE(withIndexes ? "with indexes" : "by position");
        LaterPStatePage p("taly", [](sim::Machine& m) { clearEnable(m, 1); });
        setNoWrite("taly", false);
        ASSERT_EQ(hardwareIndexesOf(p.tables->front()), (std::vector<int>{0, 2, 3}));
        for (std::size_t t = 0; t < p.tables->size(); ++t) {
            key("cpuSettings/pstateTable[" + std::to_string(t) + "]/source").setValue<std::string>("custom");
            for (int i = 0; i < 4; ++i) {
                const std::string at = pstatePath("cpuSettings", static_cast<int>(t), i);
                key(at + "/Enable").setValue<bool>(true);
                key(at + "/FID").setValue<unsigned int>(0x10 + i);
                key(at + "/DID").setValue<unsigned int>(0);
                key(at + "/VID").setValue<unsigned int>(0x20 + i);
                if (withIndexes)
                    key(at + "/HwIndex").setValue<unsigned int>(i);
            }
        }
        p.page->onConfigLoaded();
        EXPECT_TRUE(p.boxes.empty());
        EXPECT_EQ(hardwareIndexesOf(p.tables->front()), (std::vector<int>{0, 1, 2, 3}));
        for (int n = 0; n < 4; ++n) {
            EXPECT_EQ(p.msr(n) >> 63, 1u) << n;
            EXPECT_EQ(p.msr(n) & 0x3F, 0x10u + n) << n;
            EXPECT_EQ((p.msr(n) >> 9) & 0x7F, 0x20u + n) << n;
        }
        emit p.combo(1, 3)->textActivated("0x30");
        p.save();
        EXPECT_TRUE(p.boxes.empty());
        EXPECT_EQ((p.msr(1) >> 9) & 0x7F, 0x30u);
    }
}

// Delete takes out the selected row only: every other row stays on its own register, so the
// next Save clears PstateEn of the deleted row's register and changes no other register.
TEST(LaterPStatePages, DeleteKeepsEveryOtherRowOnItsRegister)
{
    struct Case { const char* preset; std::vector<int> gaps; int row; };
    for (const Case& c : {Case{"vesk", {1}, 1}, Case{"vesk", {}, 0}, Case{"taly", {1}, 1}, Case{"taly", {}, 0},
                          Case{"sorn", {1}, 1}, Case{"pirk", {}, 0}, Case{"cadi", {1}, 1}, Case{"cadi", {}, 2},
                          Case{"mure", {1, 3}, 1}, Case{"mure", {}, 0}}) {
        SCOPED_TRACE(std::string(c.preset) + " row " + std::to_string(c.row));
        LaterPStatePage p(c.preset, [&](sim::Machine& m) {
            for (int n : c.gaps)
                clearEnable(m, n);
        });
        setNoWrite(c.preset, false);
        std::vector<int> indexes = hardwareIndexesOf(p.tables->front());
        const int deleted = indexes[static_cast<std::size_t>(c.row)];
        std::vector<uint64_t> expected = pstateRegisters(p.platform.machine());
        for (int cpu = 0; cpu < p.platform.machine().cpuCount(); ++cpu)
            expected[static_cast<std::size_t>(cpu * 8 + deleted)] &= ~ENABLE;
        p.selectRows({c.row});
        p.click("m_delete");
        p.save();
        EXPECT_TRUE(p.boxes.empty());
        EXPECT_EQ(pstateRegisters(p.platform.machine()), expected);
        indexes.erase(indexes.begin() + c.row);
        EXPECT_EQ(hardwareIndexesOf(p.tables->front()), indexes);
    }
}

// C001_0064..6B of every CPU and D18F3xDC of every node, as they are.
struct RegisterState
{
    std::vector<uint64_t> msrs;
    std::vector<uint32_t> nodes;
};

RegisterState registerState(sim::Machine& machine)
{
    RegisterState state;
    for (int cpu = 0; cpu < machine.cpuCount(); ++cpu)
        for (int n = 0; n < 8; ++n)
            state.msrs.push_back(machine.peekMsr(cpu, PSTATE_MSR + n));
    for (int node = 0; node < machine.nodeCount(); ++node)
        state.nodes.push_back(machine.peekNode(node, 3, 0xDC));
    return state;
}

void putBack(sim::Machine& machine, const RegisterState& state)
{
    for (int cpu = 0; cpu < machine.cpuCount(); ++cpu)
        for (int n = 0; n < 8; ++n)
            machine.pokeMsr(cpu, PSTATE_MSR + n, state.msrs[static_cast<std::size_t>(cpu * 8 + n)]);
    for (int node = 0; node < machine.nodeCount(); ++node)
        machine.pokeNode(node, 3, 0xDC, state.nodes[static_cast<std::size_t>(node)]);
}

// A table with a gap is saved (so the configuration holds its hardware indexes); then a file of
// that table without them, as one from before the key, is opened in the same session. It loads
// by position, onto the registers a fresh start would give it, never onto the indexes of the
// earlier Save.
TEST(LaterPStatePages, FileWithoutIndexesLoadsByPositionAfterASave)
{
    struct Case { const char* preset; int gap; };
    for (const Case& c : {Case{"vesk", 1}, Case{"taly", 1}, Case{"sorn", 1}, Case{"pirk", 0}, Case{"cadi", 1},
                          Case{"mure", 1}}) {
        SCOPED_TRACE(c.preset);
        LaterPStatePage p(c.preset, [&](sim::Machine& m) { clearEnable(m, c.gap); });
        setNoWrite(c.preset, false);
        qobject_cast<QCheckBox*>(p.grid()->cellWidget(0, 0))->setChecked(false);
        p.save();
        ASSERT_TRUE(p.boxes.empty());
        const std::size_t rows = p.tables->front()->pstates.size();
        ASSERT_NE(hardwareIndexesOf(p.tables->front()).back(), static_cast<int>(rows) - 1);

        QTemporaryDir dir;
        const QString file = dir.filePath("older.vnx");
        Configuration::instance().setRootName("XVR_Vantrel");
        ConfigurationFile().save(file);
        QFile text(file);
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        QString content = QString::fromUtf8(text.readAll());
        text.close();
        ASSERT_TRUE(content.contains("<HwIndex>"));
        content.remove(QRegularExpression("\\s*<HwIndex>\\d+</HwIndex>"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
        text.write(content.toUtf8());
        text.close();

        const RegisterState before = registerState(p.platform.machine());
        ASSERT_TRUE(ConfigurationFile().load(file, true));
        p.page->onConfigLoaded();
        std::vector<int> byPosition(rows);
        for (std::size_t i = 0; i < rows; ++i)
            byPosition[i] = static_cast<int>(i);
        EXPECT_EQ(hardwareIndexesOf(p.tables->front()), byPosition);
        const std::vector<uint64_t> inSession = pstateRegisters(p.platform.machine());

        putBack(p.platform.machine(), before);
        p.restart();
        setNoWrite(c.preset, false);
        ASSERT_TRUE(ConfigurationFile().load(file, true));
        p.page->onConfigLoaded();
        EXPECT_EQ(hardwareIndexesOf(p.tables->front()), byPosition);
        EXPECT_EQ(inSession, pstateRegisters(p.platform.machine()));
        EXPECT_TRUE(p.boxes.empty());
    }
}

// Disabled P-states shown: a table built while one register of CPU 0 could not be read once
// has no row for it, so a Save of another edit on CPU 0 leaves that register as it was.
TEST(LaterPStatePages, UnreadableRegisterMakesNoRowThatSaveWrites)
{
    struct Case { const char* preset; int vidColumn; unsigned vidMask; };
    for (const Case& c : {Case{"vesk", 3, 0x7F}, Case{"taly", 3, 0x7F}, Case{"sorn", SORN_PIRK.vid, 0x7F},
                          Case{"pirk", SORN_PIRK.vid, 0x7F}, Case{"cadi", CADI_MURE.vid, 0x7F},
                          Case{"mure", CADI_MURE.vid, 0xFF}}) {
        SCOPED_TRACE(c.preset);
        LaterPStatePage p(c.preset);
        setNoWrite(c.preset, false);
        Configuration::instance().child("displayDisabledPStates").setValue<bool>(true);
        const int cpu0 = p.platform.accessor().topology()->cpus().front()->processorIndex;
        p.platform.machine().addFault(sim::Fault::msr(PSTATE_MSR + 1, sim::Access::Read, cpu0, sim::Fault::Once));
        CorePStateTableListFactoryParam param(&p.platform.accessor(), CorePStateTable::Msr, false, true);
        std::unique_ptr<CorePStateTable::CorePStateTableList> shown(
            FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
                p.platform.accessor(), param));
        p.page->onPStatesUpdated(shown.get());
        p.tables.swap(shown);
        EXPECT_EQ(hardwareIndexesOf(p.tables->front())[1], 2);

        const std::vector<uint64_t> before = pstateRegisters(p.platform.machine());
        QComboBox* vid = p.combo(0, c.vidColumn);
        const QString chosen = vid->itemText(vid->currentIndex() == 0 ? 1 : 0);
        emit vid->textActivated(chosen);
        CPUTopology::CPUs ticked{p.platform.accessor().topology()->cpus().front()};
        p.page->onSave(ticked);
        EXPECT_TRUE(p.boxes.empty());
        std::vector<uint64_t> after = pstateRegisters(p.platform.machine());
        EXPECT_EQ((after[0] >> 9) & c.vidMask, chosen.toUInt(nullptr, 16));
        after[0] = before[0];
        EXPECT_EQ(after, before);
    }
}

// The register snapshot taken while one register of CPU 0 could not be read once holds nothing
// for it. Registers changed afterwards: a load that writes the snapshot back puts every register
// it read back as it was, each on its own register, and leaves the unread one as it is now.
TEST(LaterPStatePages, SnapshotWritesBackOnlyTheRegistersItRead)
{
    for (const char* preset : {"vesk", "sorn", "pirk", "cadi", "mure"}) {
        SCOPED_TRACE(preset);
        LaterPStatePage p(preset);
        sim::Machine& machine = p.platform.machine();
        const int cpu0 = p.platform.accessor().topology()->cpus().front()->processorIndex;
        std::vector<uint64_t> expected = pstateRegisters(machine);
        machine.addFault(sim::Fault::msr(PSTATE_MSR + 1, sim::Access::Read, cpu0, sim::Fault::Once));
        p.page->saveSystemPStateTables();
        const uint64_t vidStep = 1ull << 9;
        for (int n : {1, 2})
            machine.pokeMsr(cpu0, PSTATE_MSR + n, machine.peekMsr(cpu0, PSTATE_MSR + n) ^ vidStep);
        expected[static_cast<std::size_t>(cpu0 * 8 + 1)] ^= vidStep;
        key("cpuSettings/pstateTable[0]/source").setValue<std::string>("auto");
        p.page->onConfigLoaded();
        EXPECT_EQ(pstateRegisters(machine), expected);
    }
}

// --- One PstateMaxVal per node, and Saves for some CPUs that leave the others alone ---

CPU* cpuAt(LaterPStatePage& p, int processor)
{
    for (CPU* cpu : p.platform.accessor().topology()->cpus())
        if (cpu->processorIndex == processor)
            return cpu;
    return nullptr;
}

CPUTopology::CPUs cpusAt(LaterPStatePage& p, const std::vector<int>& processors)
{
    CPUTopology::CPUs cpus;
    for (int processor : processors)
        cpus.push_back(cpuAt(p, processor));
    return cpus;
}

// The hardware index of the last row of the CPU's table.
int lastIndexOf(LaterPStatePage& p, int processor)
{
    return p.tables->tableForCPU(cpuAt(p, processor))->pstates.back()->hardwareIndex();
}

RegisterState withPStateMaxVals(RegisterState state, const std::vector<unsigned>& maxVals)
{
    for (std::size_t node = 0; node < maxVals.size(); ++node)
        state.nodes[node] = (state.nodes[node] & ~0x700u) | (maxVals[node] << 8);
    return state;
}

void expectRegisters(sim::Machine& machine, const RegisterState& expected)
{
    const RegisterState now = registerState(machine);
    for (std::size_t i = 0; i < expected.msrs.size(); ++i)
        EXPECT_EQ(now.msrs[i], expected.msrs[i]) << "CPU " << i / 8 << " C001_006" << std::hex << 4 + i % 8;
    for (std::size_t node = 0; node < expected.nodes.size(); ++node)
        EXPECT_EQ(now.nodes[node], expected.nodes[node]) << "D18F3xDC of node " << node;
}

// Chooses another VID for P0 in the shown view, as the user does; the code chosen.
unsigned chooseAnotherP0Vid(LaterPStatePage& p, int vidColumn)
{
    QComboBox* vid = p.combo(0, vidColumn);
    const QString chosen = vid->itemText(vid->currentIndex() == 0 ? 1 : 0);
    emit vid->textActivated(chosen);
    return chosen.toUInt(nullptr, 16);
}

// The CPU's C001_0064 in expected with the VID field (mask at bit 9) set to vid.
void expectP0Vid(RegisterState& expected, int cpu, uint64_t mask, unsigned vid)
{
    uint64_t& p0 = expected.msrs[static_cast<std::size_t>(cpu * 8)];
    p0 = (p0 & ~(mask << 9)) | (uint64_t(vid) << 9);
}

// The tables as the program reads them from the registers.
std::unique_ptr<CorePStateTable::CorePStateTableList> registerTables(LaterPStatePage& p)
{
    return std::unique_ptr<CorePStateTable::CorePStateTableList>(
        FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
            p.platform.accessor(),
            CorePStateTableListFactoryParam(&p.platform.accessor(), CorePStateTable::Msr, true, false)));
}

// Every enabled P-state of every CPU's table that the family's driver cannot reach, as a
// logged loop would meet them: "CPU n hw h". The boosted ones are requested as P0, which the
// processor may not boost from: each test compares with what was reached before.
std::vector<std::string> unreachable(LaterPStatePage& p)
{
    SystemAccessor& accessor = p.platform.accessor();
    std::unique_ptr<CorePStateTransitioner> driver(
        FamilyFactory<CorePStateTransitioner, SystemAccessor>::createForSystem(accessor, accessor));
    std::vector<std::string> failed;
    for (const CorePStateTable* table : *p.tables)
        for (const CorePState* pstate : table->pstates)
            if (pstate->isEnabled() && !driver->transition(*pstate, false))
                failed.push_back("CPU " + std::to_string(pstate->cpu()->processorIndex) + " hw "
                                 + std::to_string(pstate->hardwareIndex()));
    return failed;
}

// The user shows one CPU, deletes its last P-state or adds one at the bottom (ticked), and
// saves to the ticked CPUs. Each ticked CPU's registers take the edit; every other register
// stays; each node's PstateMaxVal is the highest enabled P-state over all its CPUs' tables,
// whichever CPU was listed last; every enabled P-state stays reachable.
TEST(LaterPStatePages, SaveForSomeCPUsSetsEachNodesPStateMaxValOverAllItsTables)
{
    enum Action { DeleteLast, AddAtBottom };
    struct Case { const char* preset; int shown; std::vector<int> ticked; Action action; std::vector<unsigned> maxVals; };
    const std::vector<Case> cases = {
        {"cadi", 7, {7}, DeleteLast, {6}},
        {"vesk", 3, {3}, DeleteLast, {4}},
        {"vesk", 1, {1}, DeleteLast, {4}},
        {"vesk", 0, {0, 1, 2, 3}, DeleteLast, {3}},
        {"sorn", 0, {0}, AddAtBottom, {5}},
        {"sorn", 3, {3}, DeleteLast, {4}},
        {"taly", 1, {1}, DeleteLast, {3}},
        {"taly", 0, {0}, AddAtBottom, {4}},
        {"pirk", 1, {1}, DeleteLast, {2}},
        {"mure", 3, {3}, DeleteLast, {7}},
        {"cadi-2node", 12, {12}, DeleteLast, {6, 6}},
        {"cadi-2node", 8, {8, 9, 10, 11, 12, 13, 14, 15}, DeleteLast, {6, 5}},
        {"cadi-2node", 3, {3}, AddAtBottom, {7, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " on CPU " + std::to_string(c.shown)
                     + (c.action == DeleteLast ? ": Delete last" : ": Add at Bottom"));
        LaterPStatePage p(c.preset);
        setNoWrite(c.preset, false);
        sim::Machine& machine = p.platform.machine();
        const int last = lastIndexOf(p, c.shown);
        RegisterState expected = withPStateMaxVals(registerState(machine), c.maxVals);
        p.page->onCPUSelected(cpuAt(p, c.shown));
        if (c.action == DeleteLast) {
            p.selectRows({p.grid()->rowCount() - 1});
            p.click("m_delete");
            for (int cpu : c.ticked)
                expected.msrs[static_cast<std::size_t>(cpu * 8 + last)] &= ~ENABLE;
        } else {
            p.insertPoint()->setCurrentIndex(p.insertPoint()->count() - 1);
            p.click("m_add");
            tick(p, p.grid()->rowCount() - 1);
        }
        const std::vector<std::string> unreachableBefore = unreachable(p);
        CPUTopology::CPUs ticked = cpusAt(p, c.ticked);
        p.page->onSave(ticked);
        EXPECT_TRUE(p.boxes.empty());
        if (c.action == AddAtBottom) {
            // The new register's fields are the Add's; that it is enabled is the user's choice.
            for (int cpu : c.ticked) {
                const std::size_t at = static_cast<std::size_t>(cpu * 8 + last + 1);
                expected.msrs[at] = machine.peekMsr(cpu, PSTATE_MSR + static_cast<uint32_t>(last + 1));
                EXPECT_NE(expected.msrs[at] & ENABLE, 0u) << "CPU " << cpu;
            }
        }
        expectRegisters(machine, expected);
        // What the driver reached before (the boosted states aside, which it requests as P0
        // and the processor may not boost to), it still reaches; a P-state added is reached.
        for (const std::string& pstate : unreachable(p))
            EXPECT_NE(std::find(unreachableBefore.begin(), unreachableBefore.end(), pstate), unreachableBefore.end())
                << pstate;
    }
}

// A load writes the tables it gives (custom tables, the register snapshot, a fused list) and,
// as it enables a register again, each node's PstateMaxVal once, over all the node's tables;
// a table whose write failed
// leaves its node's field as it was. The tables loaded are those of a Save that took the last
// P-state from the last CPU alone: that CPU's table, written last, is not the node's highest.
TEST(LaterPStatePages, LoadsSetEachNodesPStateMaxValOverAllItsTables)
{
    struct Case { const char* preset; std::vector<unsigned> maxVals; bool fused; };
    for (const Case& c : {Case{"vesk", {4}, true}, Case{"taly", {3}, true}, Case{"sorn", {4}, true},
                          Case{"pirk", {2}, true}, Case{"cadi", {6}, true}, Case{"mure", {7}, false},
                          Case{"cadi-2node", {6, 6}, true}}) {
        SCOPED_TRACE(c.preset);
        LaterPStatePage p(c.preset);
        setNoWrite(c.preset, false);
        sim::Machine& machine = p.platform.machine();
        const int lastCPU = machine.cpuCount() - 1;
        RegisterState expected = withPStateMaxVals(registerState(machine), c.maxVals);
        expected.msrs[static_cast<std::size_t>(lastCPU * 8 + lastIndexOf(p, lastCPU))] &= ~ENABLE;
        p.page->onCPUSelected(cpuAt(p, lastCPU));
        p.selectRows({p.grid()->rowCount() - 1});
        p.click("m_delete");
        CPUTopology::CPUs ticked = cpusAt(p, {lastCPU});
        p.page->onSave(ticked);
        expectRegisters(machine, expected);
        const std::vector<std::string> unreachableBefore = unreachable(p);

        // Each load starts from a field the tables do not give, and with the register of the last
        // row of each node's last CPU disabled, so that the load enables it again and sets the
        // field: a load that changes values only keeps it.
        RegisterState lowered = withPStateMaxVals(expected, std::vector<unsigned>(c.maxVals.size(), 1));
        for (int cpu = 0; cpu <= lastCPU; ++cpu)
            if (cpu == lastCPU || cpuAt(p, cpu + 1)->node->id != cpuAt(p, cpu)->node->id)
                lowered.msrs[static_cast<std::size_t>(cpu * 8 + lastIndexOf(p, cpu))] &= ~ENABLE;
        {
            SCOPED_TRACE("custom load");
            putBack(machine, lowered);
            p.page->onConfigLoaded();
            expectRegisters(machine, expected);
        }
        if (std::string(c.preset) != "taly") {
            // Taly keeps no snapshot.
            SCOPED_TRACE("snapshot");
            putBack(machine, lowered);
            key("cpuSettings/pstateTable[0]/source").setValue<std::string>("auto");
            p.page->onConfigLoaded();
            expectRegisters(machine, expected);
        }
        EXPECT_EQ(unreachable(p), unreachableBefore);
        if (!c.fused)
            continue;

        // A fused list whose write fails on CPU 0: node 0 keeps its field, the other nodes take
        // the highest of their fused tables.
        SCOPED_TRACE("fused");
        putBack(machine, lowered);
        std::unique_ptr<CorePStateTable::CorePStateTableList> fused(
            FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
                p.platform.accessor(),
                CorePStateTableListFactoryParam(&p.platform.accessor(), CorePStateTable::Fused, true, false)));
        ASSERT_TRUE(fused);
        machine.addFault(sim::Fault::msr(PSTATE_MSR, sim::Access::Write, 0));
        p.page->onPStatesUpdated(fused.get());
        machine.clearFaults();
        const RegisterState after = registerState(machine);
        EXPECT_EQ(after.nodes[0], lowered.nodes[0]);
        for (int node = 1; node < machine.nodeCount(); ++node) {
            int highest = 0;
            for (const CorePStateTable* table : *fused)
                for (const CorePState* pstate : table->pstates)
                    if (pstate->isEnabled() && pstate->cpus().front()->node->id == node)
                        highest = std::max(highest, pstate->hardwareIndex());
            EXPECT_EQ((after.nodes[static_cast<std::size_t>(node)] >> 8) & 7, static_cast<unsigned>(highest))
                << "node " << node;
        }
        p.page->onPStatesUpdated(p.tables.get());
    }
}

// The last CPU alone holds its node's highest enabled P-state (a Save took it from the others),
// and none of its P-state registers can be read any more: since after start-up, when a custom
// file or the register snapshot is loaded, or since start-up, when the user saves an edit to
// every CPU. Every other CPU takes what the path writes; the last CPU's registers and every
// node's PstateMaxVal stay as they were, as that CPU's P-states are not known, and the log
// says why the field was kept.
TEST(LaterPStatePages, CPUWhoseRegistersCannotBeReadKeepsItsNodesPStateMaxVal)
{
    enum Path { CustomLoad, SnapshotLoad, SaveToEveryCPU };
    struct Case { const char* preset; Path path; int vidColumn; };
    const std::vector<Case> cases = {
        {"vesk", CustomLoad, 3}, {"vesk", SnapshotLoad, 3}, {"vesk", SaveToEveryCPU, 3},
        {"sorn", CustomLoad, SORN_PIRK.vid}, {"sorn", SnapshotLoad, SORN_PIRK.vid}, {"sorn", SaveToEveryCPU, SORN_PIRK.vid},
        {"cadi", CustomLoad, CADI_MURE.vid}, {"cadi", SnapshotLoad, CADI_MURE.vid}, {"cadi", SaveToEveryCPU, CADI_MURE.vid},
        {"taly", CustomLoad, 3}, {"taly", SnapshotLoad, 3}, {"taly", SaveToEveryCPU, 3},
    };
    const char* names[] = {"custom load", "snapshot load", "Save to every CPU"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + ": " + names[c.path]);
        LaterPStatePage p(c.preset);
        setNoWrite(c.preset, false);
        sim::Machine& machine = p.platform.machine();
        const int last = machine.cpuCount() - 1;
        p.selectRows({p.grid()->rowCount() - 1});
        p.click("m_delete");
        std::vector<int> others;
        for (int cpu = 0; cpu < last; ++cpu)
            others.push_back(cpu);
        CPUTopology::CPUs ticked = cpusAt(p, others);
        p.page->onSave(ticked);
        ASSERT_TRUE(p.boxes.empty()) << p.boxes.front();
        QTemporaryDir dir;
        const QString file = dir.filePath("saved.vnx");
        Configuration::instance().setRootName("XVR_Vantrel");
        ASSERT_TRUE(ConfigurationFile().save(file));
        RegisterState expected = registerState(machine);

        const auto unreadable = [last](sim::Machine& m) {
            for (uint32_t n = 0; n < 8; ++n)
                m.addFault(sim::Fault::msr(PSTATE_MSR + n, sim::Access::Read, last));
        };
        if (c.path == SaveToEveryCPU)
            unreadable(machine);
        p.restart();
        setNoWrite(c.preset, false);
        LogCapture log;
        if (c.path == SaveToEveryCPU) {
            const unsigned chosen = chooseAnotherP0Vid(p, c.vidColumn);
            for (int cpu = 0; cpu < last; ++cpu)
                expectP0Vid(expected, cpu, 0x7F, chosen);
            p.save();
        } else {
            ASSERT_TRUE(ConfigurationFile().load(file, true));
            if (c.path == SnapshotLoad)
                key("cpuSettings/pstateTable[0]/source").setValue<std::string>("auto");
            unreadable(machine);
            p.page->onConfigLoaded();
        }
        machine.clearFaults();
        EXPECT_TRUE(p.boxes.empty()) << p.boxes.front();
        expectRegisters(machine, expected);
        // A table given for the CPU, read before its registers failed, cannot be written either.
        const std::string kept = "PstateMaxVal of device 18 left as it was: ";
        const std::string cpu = "CPU " + std::to_string(last);
        const int unreadLines = 1;
        const int notWrittenLines = c.path == CustomLoad ? 1 : 0;
        EXPECT_EQ(log.count(kept + "the P-state registers of " + cpu + " could not be read"), unreadLines) << log.text();
        EXPECT_EQ(log.count(kept + "the P-state table of " + cpu + " was not written"), notWrittenLines) << log.text();
        EXPECT_EQ(log.count("PstateMaxVal"), unreadLines + notWrittenLines) << log.text();
    }
}

// A register that could not be read on the shown CPU (once, as its table was built) is no
// row the user deleted: a Save of another edit to every CPU leaves that register on every
// other CPU as it is, and PstateMaxVal with it; one log line names the register.
TEST(LaterPStatePages, RegisterUnreadOnTheShownCPUStaysOnTheOtherTickedCPUs)
{
    struct Case { const char* preset; int unread; int vidColumn; uint64_t vidMask; };
    for (const Case& c : {Case{"vesk", 2, 3, 0x7F}, Case{"vesk", 4, 3, 0x7F}, Case{"sorn", 2, SORN_PIRK.vid, 0x7F},
                          Case{"sorn", 4, SORN_PIRK.vid, 0x7F}, Case{"cadi", 3, CADI_MURE.vid, 0x7F},
                          Case{"cadi", 6, CADI_MURE.vid, 0x7F}, Case{"taly", 2, 3, 0x7F}, Case{"taly", 3, 3, 0x7F},
                          Case{"pirk", 1, SORN_PIRK.vid, 0x7F}, Case{"mure", 5, CADI_MURE.vid, 0xFF}}) {
        for (bool showDisabled : {false, true}) {
            SCOPED_TRACE(std::string(c.preset) + " register " + std::to_string(c.unread)
                         + (showDisabled ? ", disabled P-states shown" : ", disabled P-states hidden"));
            LaterPStatePage p(c.preset);
            setNoWrite(c.preset, false);
            Configuration::instance().child("displayDisabledPStates").setValue<bool>(showDisabled);
            sim::Machine& machine = p.platform.machine();
            const uint32_t unread = PSTATE_MSR + static_cast<uint32_t>(c.unread);
            machine.addFault(sim::Fault::msr(unread, sim::Access::Read, 0, sim::Fault::Once));
            std::unique_ptr<CorePStateTable::CorePStateTableList> shown(
                FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
                    p.platform.accessor(),
                    CorePStateTableListFactoryParam(&p.platform.accessor(), CorePStateTable::Msr, false, showDisabled)));
            p.page->onPStatesUpdated(shown.get());
            p.tables.swap(shown);
            const std::vector<int> indexes = hardwareIndexesOf(p.tables->front());
            ASSERT_EQ(std::count(indexes.begin(), indexes.end(), c.unread), 0);

            RegisterState expected = registerState(machine);
            const unsigned chosen = chooseAnotherP0Vid(p, c.vidColumn);
            for (int cpu = 0; cpu < machine.cpuCount(); ++cpu)
                expectP0Vid(expected, cpu, c.vidMask, chosen);
            LogCapture log;
            p.save();
            EXPECT_TRUE(p.boxes.empty());
            expectRegisters(machine, expected);
            char name[32];
            std::snprintf(name, sizeof name, "P-state register %X of CPU 0 could not be read", unread);
            EXPECT_EQ(log.count(name), 1) << log.text();
        }
    }
}

// One register of the shown CPU 0 could not be read as its table was built (once, or every
// time): the user never saw that P-state, and the other CPUs read theirs. Add (at Bottom, or
// where the unread row would stand) is given the next free index, the rows below moving down
// one register each as far as it, or is refused with its box when no register is free; then
// Save to every CPU. Every CPU's register at the new row's index takes the new row, ticked; the
// moved rows take their registers; PstateMaxVal follows the last row; every other register,
// the unread one of every CPU among them, stays as it is.
TEST(LaterPStatePages, AddNeverTakesTheIndexOfAnUnreadRegister)
{
    struct Case { const char* preset; int unread; int insertAt; std::vector<int> indexes; };
    const std::vector<Case> cases = {
        {"vesk", 4, -1, {}},
        {"vesk", 2, 2, {}},
        {"sorn", 4, -1, {0, 1, 2, 3, 5}},
        {"sorn", 2, 2, {0, 1, 3, 4, 5}},
        {"cadi", 6, -1, {0, 1, 2, 3, 4, 5, 7}},
        {"cadi", 2, 2, {0, 1, 3, 4, 5, 6, 7}},
        {"taly", 3, -1, {0, 1, 2, 4}},
        {"taly", 2, 2, {0, 1, 3, 4}},
        {"pirk", 2, -1, {0, 1, 3}},
        {"pirk", 1, 1, {0, 2, 3}},
        {"mure", 7, -1, {}},
        {"mure", 2, 2, {}},
    };
    for (const Case& c : cases)
        for (sim::Fault::Mode mode : {sim::Fault::Once, sim::Fault::Always}) {
            SCOPED_TRACE(std::string(c.preset) + " register " + std::to_string(c.unread) + " unread"
                         + (mode == sim::Fault::Once ? " once" : " always") + ", Add at "
                         + (c.insertAt < 0 ? "Bottom" : std::to_string(c.insertAt)));
            LaterPStatePage p(c.preset, [&c, mode](sim::Machine& m) {
                m.addFault(sim::Fault::msr(PSTATE_MSR + static_cast<uint32_t>(c.unread), sim::Access::Read, 0, mode));
            });
            setNoWrite(c.preset, false);
            sim::Machine& machine = p.platform.machine();
            const std::vector<int> old = hardwareIndexesOf(p.tables->front());
            ASSERT_EQ(std::count(old.begin(), old.end(), c.unread), 0);
            const RegisterState original = registerState(machine);
            const int row = c.insertAt < 0 ? static_cast<int>(old.size()) : c.insertAt;
            p.insertPoint()->setCurrentIndex(c.insertAt < 0 ? p.insertPoint()->count() - 1 : c.insertAt);
            p.click("m_add");
            if (c.indexes.empty()) {
                EXPECT_EQ(p.boxes, std::vector<std::string>{
                                       "Cannot add PState: No PState register is free at or below the insert point."});
                EXPECT_EQ(p.grid()->rowCount(), static_cast<int>(old.size()));
                p.save();
                expectRegisters(machine, original);
                continue;
            }
            tick(p, row);
            p.save();
            EXPECT_TRUE(p.boxes.empty()) << p.boxes.front();
            EXPECT_EQ(hardwareIndexesOf(p.tables->front()), c.indexes);
            RegisterState expected = withPStateMaxVals(original, std::vector<unsigned>(
                                                                     static_cast<std::size_t>(machine.nodeCount()),
                                                                     static_cast<unsigned>(c.indexes.back())));
            const std::size_t added = static_cast<std::size_t>(c.indexes[static_cast<std::size_t>(row)]);
            for (int cpu = 0; cpu < machine.cpuCount(); ++cpu) {
                const std::size_t base = static_cast<std::size_t>(cpu * 8);
                // The new row's fields are the Add's; that it is enabled is the user's choice.
                expected.msrs[base + added] = machine.peekMsr(cpu, PSTATE_MSR + static_cast<uint32_t>(added));
                EXPECT_NE(expected.msrs[base + added] & ENABLE, 0u) << "CPU " << cpu;
                // A row below moved down to its new index: its register holds what the row held.
                for (std::size_t k = static_cast<std::size_t>(row) + 1; k < c.indexes.size(); ++k)
                    expected.msrs[base + static_cast<std::size_t>(c.indexes[k])] =
                        original.msrs[static_cast<std::size_t>(old[k - 1])];
            }
            expectRegisters(machine, expected);
        }
}

// A table whose write failed keeps its registers: a P-state deleted from it is not disabled,
// and PstateMaxVal of its node stays as it was; the other tables take the Save.
TEST(LaterPStatePages, RegistersAreDisabledOnlyAfterTheirTableWasWritten)
{
    for (const char* preset : {"vesk", "taly", "sorn", "pirk", "cadi", "mure"}) {
        SCOPED_TRACE(preset);
        LaterPStatePage p(preset);
        setNoWrite(preset, false);
        sim::Machine& machine = p.platform.machine();
        const int last = lastIndexOf(p, 0);
        RegisterState expected = registerState(machine);
        for (int cpu = 0; cpu < machine.cpuCount(); ++cpu)
            if (cpu != 1)
                expected.msrs[static_cast<std::size_t>(cpu * 8 + last)] &= ~ENABLE;
        p.selectRows({p.grid()->rowCount() - 1});
        p.click("m_delete");
        machine.addFault(sim::Fault::msr(PSTATE_MSR, sim::Access::Write, 1));
        p.save();
        machine.clearFaults();
        expectRegisters(machine, expected);
    }
}

// The Taly load disables the registers a loaded table gives up, as its Save does: only after
// that table was written.
TEST(LaterPStatePages, TalyLoadDisablesOnlyAfterTheTableWasWritten)
{
    LaterPStatePage p("taly");
    setNoWrite("taly", false);
    sim::Machine& machine = p.platform.machine();
    const RegisterState original = registerState(machine);
    const int last = lastIndexOf(p, 0);
    p.selectRows({p.grid()->rowCount() - 1});
    p.click("m_delete");
    p.save();
    QTemporaryDir dir;
    const QString file = dir.filePath("saved.vnx");
    Configuration::instance().setRootName("XVR_Vantrel");
    ConfigurationFile().save(file);

    putBack(machine, original);
    p.restart();
    setNoWrite("taly", false);
    ASSERT_TRUE(ConfigurationFile().load(file, true));
    RegisterState expected = original;
    expected.msrs[static_cast<std::size_t>(last)] &= ~ENABLE;  // CPU 0 only
    machine.addFault(sim::Fault::msr(PSTATE_MSR, sim::Access::Write, 1));
    p.page->onConfigLoaded();
    machine.clearFaults();
    expectRegisters(machine, expected);
}

// No P-state register of one CPU could be read as the tables were built: the list then lacks
// its table, or keeps its place with a table that holds no P-states. That CPU still gets a
// view of its own, which shows no rows and offers no action. A Save to every CPU, of an edit
// on another CPU or of that CPU's own view, writes nothing blind to its registers: they stay
// as they were (one log line names the CPU), and every other CPU takes exactly the edit.
TEST(LaterPStatePages, CPUWithNoReadableRegisterGetsItsOwnViewAndKeepsItsRegisters)
{
    struct Case { const char* preset; int unread; int vidColumn; uint64_t vidMask; };
    for (const Case& c : {Case{"vesk", 2, 3, 0x7F}, Case{"sorn", 2, SORN_PIRK.vid, 0x7F},
                          Case{"cadi", 2, CADI_MURE.vid, 0x7F}, Case{"taly", 1, 3, 0x7F},
                          Case{"pirk", 1, SORN_PIRK.vid, 0x7F}, Case{"mure", 3, CADI_MURE.vid, 0xFF}})
        for (bool keptPlace : {false, true})
            for (bool unreadShown : {false, true}) {
                SCOPED_TRACE(std::string(c.preset) + ", CPU " + std::to_string(c.unread)
                             + (keptPlace ? " has an empty table" : " has no table")
                             + (unreadShown ? ", its view shown" : ", another CPU's view shown"));
                LaterPStatePage p(c.preset, [&c](sim::Machine& machine) {
                    for (uint32_t n = 0; n < 8; ++n)
                        machine.addFault(sim::Fault::msr(PSTATE_MSR + n, sim::Access::Read, c.unread));
                });
                sim::Machine& machine = p.platform.machine();
                machine.clearFaults();
                setNoWrite(c.preset, false);
                CPU* unread = cpuAt(p, c.unread);
                ASSERT_EQ(p.tables->tableForCPU(unread), nullptr);
                if (keptPlace) {
                    std::unique_ptr<CorePStateTable::CorePStateTableList> read = registerTables(p);
                    CorePStateTable* empty = read->tableForCPU(unread);
                    for (CorePState* pstate : empty->pstates)
                        delete pstate;
                    empty->pstates.clear();
                    read->erase(std::find(read->begin(), read->end(), empty));
                    p.tables->insert(p.tables->begin() + c.unread, empty);
                    p.openPage();
                }
                const int other = c.unread == 0 ? 1 : 0;
                p.page->onCPUSelected(cpuAt(p, other));
                QWidget* otherView = p.shown();
                RegisterState expected = registerState(machine);
                if (unreadShown) {
                    p.page->onCPUSelected(unread);
                    EXPECT_NE(p.shown(), otherView);
                    EXPECT_EQ(p.grid()->rowCount(), 0);
                    for (const char* button : {"m_add", "m_delete", "m_selectAll"})
                        EXPECT_FALSE(p.shown()->findChild<QPushButton*>(button)->isEnabled()) << button;
                }
                // The user changes P0's VID wherever the shown view offers one.
                if (p.grid()->rowCount() > 0) {
                    const unsigned chosen = chooseAnotherP0Vid(p, c.vidColumn);
                    for (int cpu = 0; cpu < machine.cpuCount() && !unreadShown; ++cpu)
                        if (cpu != c.unread)
                            expectP0Vid(expected, cpu, c.vidMask, chosen);
                }
                LogCapture log;
                p.save();
                EXPECT_TRUE(p.boxes.empty());
                expectRegisters(machine, expected);
                const std::string named =
                    "The P-state registers of CPU " + std::to_string(unread->apicId) + " could not be read";
                EXPECT_EQ(log.count(named), unreadShown ? 0 : 1) << log.text();

                // Read again once the registers answer: the CPU's own view shows its table.
                std::unique_ptr<CorePStateTable::CorePStateTableList> again = registerTables(p);
                p.page->onPStatesUpdated(again.get());
                p.tables.swap(again);
                p.page->onCPUSelected(unread);
                EXPECT_NE(p.shown(), otherView);
                EXPECT_EQ(p.grid()->rowCount(), static_cast<int>(p.tables->tableForCPU(unread)->pstates.size()));
                EXPECT_TRUE(p.shown()->findChild<QPushButton*>("m_add")->isEnabled());
            }
}

} // namespace
