// The Vesk P-state page, its edit views and rows, on the simulated vesk machine.

#include "highlevel/ui/editors/PStateConfigControllerVesk.h"
#include "highlevel/ui/editors/PStateEditControllerVesk.h"
#include "highlevel/ui/editors/PStateSourceNames.h"

#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "features/CPUBoostSettingsInstances.h"
#include "highlevel/ui/MessageBoxes.h"
#include "lowlevel/CPU.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/CorePStateTableVesk.h"
#include "pstates/CorePStateVesk.h"
#include "tests/support/SimulatedPlatform.h"

#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t PSTATE_MSR = 0xC0010064u;

// Walks a path written as text: "cpuSettings/pstateTable[3]/size" becomes child("cpuSettings"),
// child("pstateTable"), index(3), child("size"). The steps move the cursor of the shared
// Configuration, so the caller should finish with a read, a write or clear() before asking for
// another key.
Configuration& key(const std::string& path)
{
    Configuration& config = Configuration::instance();
    std::size_t start = 0;
    Configuration* cursor = &config;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        std::size_t bracket = part.find('[');
        if (bracket == std::string::npos) {
            cursor = &cursor->child(part);
        } else {
            cursor = &cursor->child(part.substr(0, bracket));
            // stoi stops at the closing bracket, so it need not be cut off.
            cursor = &cursor->index(static_cast<unsigned>(std::stoi(part.substr(bracket + 1))));
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return *cursor;
}

// Owns one platform for the whole test, unlike the tables and the page, so a test can change
// registers first and then build() a page that sees them. The message box handler, Configuration
// and the boost settings are shared by the process, so the constructor sets them up and the
// destructor puts them back.
class PStatePageVeskTest : public ::testing::Test
{
protected:
    PStatePageVeskTest() : platform(QString("vesk"))
    {
        Configuration::resetForTesting();
        resetCPUBoostSettingsForTests();
        setSwitch("useCOFVID", false);
        setSwitch("displayDisabledPStates", false);
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes.push_back(request.title.toStdString() + ": " + request.text.toStdString());
            return QMessageBox::Ok;
        });
    }
    ~PStatePageVeskTest() override
    {
        // The page points at the tables, so it goes before them; platform is a member and outlives
        // both.
        page.reset();
        tables.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
        Configuration::resetForTesting();
        resetCPUBoostSettingsForTests();
    }

    static void setSwitch(const char* name, bool on) { Configuration::instance().child(name).setValue<bool>(on); }

    // Reads from the registers themselves (Msr), where disabled P-states are left out unless
    // includeDisabled asks for them. The caller owns the list.
    CorePStateTable::CorePStateTableList* readTables(bool includeDisabled = false)
    {
        CorePStateTableListFactoryParam param(&platform.accessor(), CorePStateTable::Msr, true, includeDisabled);
        return FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
            platform.accessor(), param);
    }

    void build(bool includeDisabled = false)
    {
        // This frees the tables of an earlier build() while its page still points at them, so a
        // test that builds again resets page and tables itself first.
        tables.reset(readTables(includeDisabled));
        ASSERT_TRUE(tables);
        page.reset(new PStateConfigControllerVesk(&platform.accessor(), tables.get(), nullptr));
    }

    PStateEditControllerVesk* shown() const
    {
        return qobject_cast<PStateEditControllerVesk*>(page->findChild<QStackedWidget*>()->currentWidget());
    }
    QTableWidget* grid(PStateEditControllerVesk* view = nullptr) const
    {
        return (view ? view : shown())->findChild<QTableWidget*>("m_pstateTable");
    }
    QComboBox* insertPoint() const { return shown()->findChild<QComboBox*>("m_insertPoint"); }
    QComboBox* combo(int row, int column) const { return qobject_cast<QComboBox*>(grid()->cellWidget(row, column)); }
    std::vector<std::string> headers() const
    {
        std::vector<std::string> names;
        for (int row = 0; row < grid()->rowCount(); ++row)
            names.push_back(grid()->verticalHeaderItem(row)->text().toStdString());
        return names;
    }
    void clickButton(const char* name) { shown()->findChild<QPushButton*>(name)->click(); }
    // Cells are {row, column} pairs; several cells of one row are allowed.
    void selectCells(const std::vector<std::pair<int, int>>& cells)
    {
        grid()->clearSelection();
        for (const auto& cell : cells)
            grid()->selectionModel()->select(grid()->model()->index(cell.first, cell.second),
                                             QItemSelectionModel::Select);
    }
    uint64_t msr(int n, int cpu = 0) { return platform.machine().peekMsr(cpu, PSTATE_MSR + n); }
    // Bits 10:8 of node 0's function 3 register 0xDC, the highest P-state in use: 0x400 gives 4.
    unsigned pstateMaxVal() { return (platform.machine().peekNode(0, 3, 0xDC) >> 8) & 7; }
    CPUTopology::CPUs allCPUs() { return platform.accessor().topology()->cpus(); }

    SimulatedPlatform platform;
    std::unique_ptr<CorePStateTable::CorePStateTableList> tables;
    std::unique_ptr<PStateConfigControllerVesk> page;
    std::vector<std::string> boxes;
};

TEST(PStateSourceNames, WordsOfEverySource)
{
    // The words stand in the order of the enum's values, from 0 for "auto" to 6 for "custom"; the
    // loop uses the position as the value. A source added to the enum needs its word here at the
    // same place.
    const std::vector<std::string> words = {"auto", "pss", "xpss", "msr", "fused", "generated", "custom"};
    ASSERT_EQ(sourceNames.size(), words.size());
    for (std::size_t value = 0; value < words.size(); ++value) {
        EXPECT_EQ(sourceNames[static_cast<CorePStateTable::Source>(value)], words[value]);
        CorePStateTable::Source source = CorePStateTable::Auto;
        EXPECT_TRUE(sourceOfName(words[value], source));
        EXPECT_EQ(source, static_cast<CorePStateTable::Source>(value));
    }
    CorePStateTable::Source source = CorePStateTable::Msr;
    EXPECT_FALSE(sourceOfName("bogus", source));
}

TEST_F(PStatePageVeskTest, RowsHeadersAndValuesOfTheDefaultMachine)
{
    build();
    ASSERT_EQ(grid()->columnCount(), 10);
    const std::vector<std::string> columns = {"Enable", "FID", "DID", "VID", "NbVID", "NbDID",
                                              "Frequency", "Voltage", "NbFrequency", "NbVoltage"};
    for (int column = 0; column < 10; ++column)
        EXPECT_EQ(grid()->horizontalHeaderItem(column)->text().toStdString(), columns[column]);
    // One boost state comes first on this machine, so the names lag the row by one: row 1 is P0,
    // row 4 is P3.
    EXPECT_EQ(headers(), (std::vector<std::string>{"PState Pb0", "PState P0", "PState P1", "PState P2", "PState P3"}));
    // 100 MHz x (FID + 16) gives the first two: FID 0x12 is 18, so 3400; FID 0x0C is 12, so 2800.
    const std::vector<std::string> frequencies = {"3400 MHz", "2800 MHz", "2100 MHz", "1600 MHz", "800 MHz"};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(grid()->item(row, 6)->text().toStdString(), frequencies[row]);
        EXPECT_EQ(grid()->item(row, 6)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    EXPECT_EQ(insertPoint()->currentText(), "PState Pb0");
    EXPECT_EQ(insertPoint()->itemText(5), "Bottom");
    EXPECT_EQ(key("cpuSettings/pstateTable[0]/source").getValue<std::string>(), "auto");
    // Building the page also stores a snapshot of the registers under System, here read from the
    // fourth CPU's table.
    EXPECT_EQ(key("System/pstateTable[3]/pstate[1]/FID").getValue<unsigned int>(), 0x0Cu);
}

TEST_F(PStatePageVeskTest, CodeRangesFusedAndUnfused)
{
    build();
    // Fused lists are shorter than the fields: 48 of 64 FIDs and 5 of 8 DIDs.
    EXPECT_EQ(combo(0, 1)->count(), 48);
    EXPECT_EQ(combo(0, 2)->count(), 5);
    EXPECT_EQ(combo(0, 5)->count(), 2);
    EXPECT_EQ(combo(0, 3)->itemText(0), "0x0C"); // MaxVid of the preset
    EXPECT_EQ(combo(0, 3)->itemText(combo(0, 3)->count() - 1), "0x40");
    EXPECT_EQ(combo(0, 1)->currentText(), "0x12");
    // With unfused values the same boxes offer the full width: 6 bits for FID, 3 for DID, 7 for
    // NbVID.
    page->allowUnfusedValuesToggled(true);
    EXPECT_EQ(combo(0, 1)->count(), 64);
    EXPECT_EQ(combo(0, 2)->count(), 8);
    EXPECT_EQ(combo(0, 4)->count(), 128);
}

// The VID and NbVID lists run from MaxVid to MinVid (C001_0071 [41:35] and [48:42]), to 7Fh
// where MinVid is 0, over the whole field with unfused values.
TEST_F(PStatePageVeskTest, VidListsFollowTheLimits)
{
    struct Case { unsigned minVid; bool unfused; const char* first; const char* last; };
    for (Case c : {Case{0, false, "0x10", "0x7F"}, Case{0x40, false, "0x10", "0x40"}, Case{0x40, true, "0x00", "0x7F"}}) {
        SCOPED_TRACE(std::to_string(c.minVid) + (c.unfused ? " unfused" : " fused"));
        page.reset();
        tables.reset();
        for (int cpu = 0; cpu < 4; ++cpu) {
            uint64_t status = platform.machine().peekMsr(cpu, 0xC0010071u);
            // Clears both seven-bit limits, then puts in MaxVid 0x10 and the case's MinVid; the
            // other status bits stay as the preset has them.
            status &= ~((0x7Full << 35) | (0x7Full << 42));
            platform.machine().pokeMsr(cpu, 0xC0010071u, status | (0x10ull << 35) | (uint64_t(c.minVid) << 42));
        }
        build();
        page->allowUnfusedValuesToggled(c.unfused);
        for (int column : {3, 4}) {
            EXPECT_EQ(combo(0, column)->itemText(0), c.first);
            EXPECT_EQ(combo(0, column)->itemText(combo(0, column)->count() - 1), c.last);
        }
    }
}

// The NB frequency: (NbFID + 4) x 200 / 2^NbDID with the NbFID enable bit (D18F3xD4 [5]), else
// 800 MHz.
TEST_F(PStatePageVeskTest, NbFrequencyFollowsNbDidAndTheEnableBit)
{
    struct Case { uint32_t f3xd4; const char* shown; };
    // 0xF26 has NbFID 6 in its low five bits and bit 5 set: (6 + 4) x 200 / 2^1 = 1000. 0xF06 is
    // the same with bit 5 clear, so the NbDID pick does not count.
    for (Case c : {Case{0x00000F26u, "1000 MHz"}, Case{0x00000F06u, "800 MHz"}}) {
        page.reset();
        tables.reset();
        platform.machine().pokeNode(0, 3, 0xD4, c.f3xd4);
        build();
        emit combo(1, 5)->textActivated("0x01");
        EXPECT_EQ(grid()->item(1, 8)->text().toStdString(), c.shown);
    }
}

TEST_F(PStatePageVeskTest, DidPickRefreshesOnlyTheFrequency)
{
    build();
    const QString voltage = grid()->item(1, 7)->text();
    int changes = 0;
    QObject::connect(page.get(), &PStateConfigController::change, [&] { ++changes; });
    // DID 1 halves 2800 MHz. The voltage depends on the VID, so its text must stay, and one pick
    // gives one change signal.
    emit combo(1, 2)->textActivated("0x01");
    EXPECT_EQ(grid()->item(1, 6)->text(), "1400 MHz");
    EXPECT_EQ(grid()->item(1, 7)->text(), voltage);
    EXPECT_EQ(changes, 1);
    // Code 0x20 is 20 above 0x0C, which this machine shows as 1.400 V; at 12.5 mV a code that is
    // 250 mV less.
    emit combo(1, 3)->textActivated("0x20");
    EXPECT_EQ(grid()->item(1, 7)->text(), "1.150 V");
}

TEST_F(PStatePageVeskTest, CodeOutsideItsListLeavesTheComboEmpty)
{
    // FID 0x3A fits the six-bit field but is missing from the 48-entry fused list.
    platform.machine().pokeMsr(0, PSTATE_MSR + 1, (platform.machine().peekMsr(0, PSTATE_MSR + 1) & ~0x3Full) | 0x3A);
    build();
    EXPECT_EQ(combo(1, 1)->currentIndex(), -1);
    // An empty box must not count as an edit; otherwise opening the page on such a machine would
    // already make the table modified.
    EXPECT_FALSE(shown()->isModified(tables->front()));
}

TEST_F(PStatePageVeskTest, AddAtTopBottomAndLimit)
{
    // Zeroed registers lose PstateEn, and build() leaves disabled P-states out, which makes room
    // for two more rows.
    platform.machine().pokeMsr(0, PSTATE_MSR + 3, 0);
    platform.machine().pokeMsr(0, PSTATE_MSR + 4, 0);
    build();
    ASSERT_EQ(grid()->rowCount(), 3);
    clickButton("m_add"); // at the top
    EXPECT_EQ(headers(), (std::vector<std::string>{"PState Pb0", "PState P0", "PState P1", "PState P2"}));
    EXPECT_EQ(insertPoint()->currentIndex(), 0);
    // The new row took the place of the old first one and starts at MaxVid, the highest voltage.
    EXPECT_EQ(grid()->item(0, 7)->text(), "1.400 V"); // MaxVid 0Ch
    insertPoint()->setCurrentIndex(4); // Bottom
    clickButton("m_add");
    EXPECT_EQ(grid()->rowCount(), 5);
    EXPECT_EQ(headers().back(), "PState P3");
    clickButton("m_add");
    EXPECT_EQ(grid()->rowCount(), 5);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Cannot add PState: The maximum number of supported PStates may not be exceeded");
    // The switch is read at the click, so the open page accepts a sixth row without being rebuilt.
    setSwitch("useCOFVID", true);
    clickButton("m_add");
    EXPECT_EQ(grid()->rowCount(), 6);
}

TEST_F(PStatePageVeskTest, WithoutBoostStatesRowsStartAtP0)
{
    // Clearing this register takes the boost state away; hardware and software numbers then agree,
    // and five rows are P0 to P4.
    platform.machine().pokeNode(0, 4, 0x15C, 0);
    platform.machine().pokeMsr(0, PSTATE_MSR + 4, 0);
    build();
    clickButton("m_add");
    EXPECT_EQ(headers().front(), "PState P0");
    EXPECT_EQ(headers().back(), "PState P4");
}

TEST_F(PStatePageVeskTest, DeleteKeepsOneRowAndTheOthersOnTheirRegisters)
{
    build();
    selectCells({{0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}});
    clickButton("m_delete");
    EXPECT_EQ(grid()->rowCount(), 5);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Warning: There must be at least one PState in the table.");
    selectCells({{1, 6}, {1, 7}});
    clickButton("m_delete");
    // The remaining rows keep the names of their registers, so P0 is missing and P1 follows Pb0;
    // nothing is moved up.
    EXPECT_EQ(headers(), (std::vector<std::string>{"PState Pb0", "PState P1", "PState P2", "PState P3"}));
    EXPECT_EQ(grid()->item(1, 6)->text(), "2100 MHz");
}

// useCOFVID is false here, so a save is free to write registers, and an unchanged register means
// that the page saw no edit.
TEST_F(PStatePageVeskTest, UnchangedSaveIsACancel)
{
    build();
    const uint64_t before = msr(0);
    int modified = 0;
    QObject::connect(page.get(), &PStateConfigController::pstatesModified, [&] { ++modified; });
    CPUTopology::CPUs cpus = allCPUs();
    page->onSave(cpus);
    EXPECT_EQ(modified, 0);
    EXPECT_EQ(msr(0), before);
    EXPECT_EQ(key("cpuSettings/pstateTable[0]/source").getValue<std::string>(), "auto");
}

TEST_F(PStatePageVeskTest, SaveOfThreeRowsWritesThreeRegisters)
{
    struct Case { bool useCOFVID; };
    for (Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.useCOFVID);
        setSwitch("useCOFVID", c.useCOFVID);
        build();
        const uint64_t p3 = msr(3), p4 = msr(4), p0 = msr(0);
        selectCells({{3, 6}, {4, 6}});
        clickButton("m_delete");
        emit combo(0, 3)->textActivated("0x10");
        int modified = 0;
        QObject::connect(page.get(), &PStateConfigController::pstatesModified, [&] { ++modified; });
        CPUTopology::CPUs cpus = allCPUs();
        page->onSave(cpus);
        EXPECT_EQ(modified, 1);
        EXPECT_EQ(key("cpuSettings/pstateTable[0]/source").getValue<std::string>(), "custom");
        // The edit was made in one CPU's view, yet the fourth CPU's table has three rows too,
        // since the save was given all CPUs.
        EXPECT_EQ(key("cpuSettings/pstateTable[3]/size").getValue<unsigned int>(), 3u);
        EXPECT_EQ(key("cpuSettings/pstateTable[2]/pstate[0]/VID").getValue<unsigned int>(), 0x10u);
        // The registers the save gave up lose PstateEn only, so that they do not come back.
        const uint64_t enable = c.useCOFVID ? 0 : 1ull << 63;
        // With useCOFVID the mask is 0 and the registers must be untouched; without it bit 63,
        // PstateEn, must be gone and the rest unchanged.
        EXPECT_EQ(msr(3), p3 & ~enable);
        EXPECT_EQ(msr(4), p4 & ~enable);
        if (c.useCOFVID) {
            EXPECT_EQ(msr(0), p0);
            EXPECT_EQ(pstateMaxVal(), 4u);
        } else {
            EXPECT_EQ((msr(0) >> 9) & 0x7F, 0x10u);
            EXPECT_EQ(msr(0) >> 32, p0 >> 32); // Idd bits kept
            // Three P-states, 0 to 2, so PstateMaxVal is 2.
            EXPECT_EQ(pstateMaxVal(), 2u);
        }
        // The snapshot follows the registers, not the grid: it keeps 0x0C when useCOFVID stopped
        // the write.
        EXPECT_EQ(key("System/pstateTable[0]/pstate[0]/VID").getValue<unsigned int>(), c.useCOFVID ? 0x0Cu : 0x10u);
        page.reset();
        tables.reset();
        // The platform outlives the pass, so what the next pass relies on is put back: register 0,
        // and PstateMaxVal as 4 (0x400 >> 8).
        platform.machine().pokeMsr(0, PSTATE_MSR, p0);
        platform.machine().pokeNode(0, 3, 0xDC, 0x400);
    }
}

TEST_F(PStatePageVeskTest, SaveWithAnUntickedCPUShown)
{
    build();
    // CPU 1 is shown and edited but CPU 2 is ticked: the edit lands in CPU 2's table, and CPU 1
    // keeps its own value.
    page->onCPUSelected(platform.accessor().topology()->cpus()[1]);
    emit combo(1, 3)->textActivated("0x20");
    CPUTopology::CPUs ticked = {platform.accessor().topology()->cpus()[2]};
    page->onSave(ticked);
    EXPECT_EQ((*tables)[2]->pstates[1]->vid(), 0x20);
    EXPECT_NE((*tables)[1]->pstates[1]->vid(), 0x20);
    EXPECT_NE(combo(1, 3)->currentText(), "0x20"); // the shown view reverted
    // Once a save changes one table, the others are marked Custom as well, unticked CPUs included.
    for (CorePStateTable* table : *tables)
        EXPECT_EQ(table->source, CorePStateTable::Custom);
    EXPECT_EQ(key("cpuSettings/pstateTable[2]/pstate[1]/VID").getValue<unsigned int>(), 0x20u);
}

TEST_F(PStatePageVeskTest, NeedsReloadWithADisabledPState)
{
    // Clearing bit 63 disables P-state 4 on CPU 0, and build(true) keeps it in the table.
    platform.machine().pokeMsr(0, PSTATE_MSR + 4, msr(4) & ~(1ull << 63));
    build(true);
    struct Case { bool useCOFVID, displayDisabled, expected; };
    // A reload is needed just when the tables hold a disabled P-state that neither switch wants
    // there. The switches are read at the call, so one page serves the four cases.
    for (Case c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}, Case{true, true, false}}) {
        setSwitch("useCOFVID", c.useCOFVID);
        setSwitch("displayDisabledPStates", c.displayDisabled);
        EXPECT_EQ(page->needsReload(), c.expected) << c.useCOFVID << c.displayDisabled;
    }
}

// A load keeps the source the file names; "auto" and a word naming no source reload nothing.
TEST_F(PStatePageVeskTest, LoadedSourceWordsAskForAReload)
{
    build();
    struct Case { const char* word; std::vector<CorePStateTable::Source> expected; };
    for (Case c : {Case{"fused", {CorePStateTable::Fused}}, Case{"auto", {}}, Case{"pss", {CorePStateTable::Pss}},
                   Case{"xpss", {CorePStateTable::Xpss}}, Case{"msr", {CorePStateTable::Msr}},
                   Case{"generated", {CorePStateTable::Generated}}, Case{"bogus", {}}}) {
        // The word is set again for each case, and on the first table alone; that one is enough to
        // decide the reload.
        key("cpuSettings/pstateTable[0]/source").setValue<std::string>(c.word);
        std::vector<CorePStateTable::Source> reloads;
        QMetaObject::Connection connection = QObject::connect(
            page.get(), &PStateConfigController::reloadPStates, [&](CorePStateTable::Source s) { reloads.push_back(s); });
        page->onConfigLoaded();
        QObject::disconnect(connection);
        EXPECT_EQ(reloads, c.expected) << c.word;
    }
}

TEST_F(PStatePageVeskTest, CustomLoadCutsAndExtendsTables)
{
    build();
    for (int t = 0; t < 4; ++t) {
        key("cpuSettings/pstateTable[" + std::to_string(t) + "]/source").setValue<std::string>("custom");
        key("cpuSettings/pstateTable[" + std::to_string(t) + "]/size").setValue<unsigned int>(3);
        for (int p = 0; p < 3; ++p) {
            const std::string base = "cpuSettings/pstateTable[" + std::to_string(t) + "]/pstate[" + std::to_string(p) + "]/";
            key(base + "Enable").setValue<bool>(true);
            key(base + "FID").setValue<unsigned int>(p == 2 && t == 1 ? 0x3F : 0x10);
            key(base + "DID").setValue<unsigned int>(1);
            key(base + "VID").setValue<unsigned int>(0x20);
            key(base + "NbFID").setValue<unsigned int>(6);
            key(base + "NbVID").setValue<unsigned int>(0x20);
        }
    }
    // Overrides the 3 set in the loop; the P-state entries stay stored, but a size of 0 makes the
    // load skip them.
    key("cpuSettings/pstateTable[2]/size").setValue<unsigned int>(0);
    const std::size_t sizeBefore = (*tables)[2]->pstates.size();
    int modified = 0;
    QObject::connect(page.get(), &PStateConfigController::pstatesModified, [&] { ++modified; });
    page->onConfigLoaded();
    EXPECT_EQ(modified, 1);
    EXPECT_EQ((*tables)[0]->pstates.size(), 3u);
    EXPECT_EQ((*tables)[0]->pstates[2]->fid(), 0x10);
    // The most the field holds is taken (one beyond refuses the load: PStatePagesLaterFamilies).
    EXPECT_EQ((*tables)[1]->pstates[2]->fid(), 0x3F);
    EXPECT_EQ((*tables)[2]->pstates.size(), sizeBefore);   // size 0 keeps the table
    EXPECT_EQ((*tables)[2]->source, CorePStateTable::Custom);
    EXPECT_EQ((msr(0) >> 9) & 0x7F, 0x20u);

    // The second load grows table 0 from the three P-states it was cut to back to five, which
    // needs entries 3 and 4.
    key("cpuSettings/pstateTable[0]/size").setValue<unsigned int>(5);
    for (int p = 3; p < 5; ++p) {
        const std::string base = "cpuSettings/pstateTable[0]/pstate[" + std::to_string(p) + "]/";
        key(base + "Enable").setValue<bool>(true);
        for (const char* field : {"FID", "DID", "VID", "NbFID", "NbVID"})
            key(base + field).setValue<unsigned int>(1);
        // The load above stored every P-state with its index; the added ones need theirs.
        key(base + "HwIndex").setValue<unsigned int>(static_cast<unsigned>(p));
    }
    page->onConfigLoaded();
    ASSERT_EQ((*tables)[0]->pstates.size(), 5u);
    EXPECT_EQ((*tables)[0]->pstates[4]->hardwareIndex(), 4);
    // One boost state lies before P0, so hardware index 4 is software index 3.
    EXPECT_EQ((*tables)[0]->pstates[4]->softwareIndex(), 3);
}

// The stored snapshot reaches the registers before the custom tables, whatever useCOFVID
// says; the custom tables follow only while it is false. A table stored without NbDID (a file
// from before the key): a load keeps it.
TEST_F(PStatePageVeskTest, LoadWritesTheSnapshotFirst)
{
    struct Case { bool useCOFVID; unsigned vidOfP0; };
    // The custom P-state 0 has VID 0x22, the snapshot 0x18; whichever is written last shows in the
    // register. With useCOFVID the custom tables are not written, so 0x18 stays.
    for (Case c : {Case{false, 0x22}, Case{true, 0x18}}) {
        SCOPED_TRACE(c.useCOFVID);
        setSwitch("useCOFVID", c.useCOFVID);
        build();
        const uint8_t nbDid = static_cast<CorePStateVesk*>((*tables)[0]->pstates[0])->nbDid();
        for (int t = 0; t < 4; ++t) {
            const std::string table = "[" + std::to_string(t) + "]";
            // Snapshot and custom table get different VIDs, and the custom table has a size of 1,
            // so register 4 can take 0x38 from the snapshot alone.
            key("System/pstateTable" + table + "/pstate[0]/VID").setValue<unsigned int>(0x18);
            key("System/pstateTable" + table + "/pstate[4]/VID").setValue<unsigned int>(0x38);
            key("cpuSettings/pstateTable" + table + "/source").setValue<std::string>("custom");
            key("cpuSettings/pstateTable" + table + "/size").setValue<unsigned int>(1);
            const std::string base = "cpuSettings/pstateTable" + table + "/pstate[0]/";
            key(base + "Enable").setValue<bool>(true);
            for (const char* field : {"FID", "DID", "NbFID"})
                key(base + field).setValue<unsigned int>(1);
            key(base + "VID").setValue<unsigned int>(0x22);
            key(base + "NbVID").setValue<unsigned int>(0x22);
            key(base + "NbDID").clear();
        }
        page->onConfigLoaded();
        EXPECT_EQ((msr(4) >> 9) & 0x7F, 0x38u);      // from the snapshot only
        EXPECT_EQ((msr(0) >> 9) & 0x7F, c.vidOfP0);  // the custom table over the snapshot
        EXPECT_EQ(static_cast<CorePStateVesk*>((*tables)[0]->pstates[0])->nbDid(), nbDid);
        page.reset();
        tables.reset();
        Configuration::resetForTesting();
    }
}

TEST_F(PStatePageVeskTest, AViewWithoutATableOffersNothing)
{
    build();
    // Makes a list with just the first CPU's table in it; its pointer is then taken out of the
    // fixture's list, so that the table does not stay in both.
    std::unique_ptr<CorePStateTable::CorePStateTableList> partial(new CorePStateTable::CorePStateTableList);
    partial->push_back(tables->front());
    tables->erase(tables->begin());
    page->onCPUSelected(platform.accessor().topology()->cpus()[1]);
    page->onPStatesUpdated(partial.get());
    // CPU 1 is shown and has no table in the partial list: no rows, no adding, and a save that
    // changes nothing.
    EXPECT_EQ(grid()->rowCount(), 0);
    EXPECT_FALSE(shown()->findChild<QPushButton*>("m_add")->isEnabled());
    int modified = 0;
    QObject::connect(page.get(), &PStateConfigController::pstatesModified, [&] { ++modified; });
    CPUTopology::CPUs cpus = allCPUs();
    page->onSave(cpus);
    EXPECT_EQ(modified, 0);
    // The table goes back, and the page gets the full list again before partial dies at the end of
    // the test.
    tables->insert(tables->begin(), partial->front());
    partial->clear();
    page->onPStatesUpdated(tables.get());
    EXPECT_EQ(grid()->rowCount(), 5);
    EXPECT_TRUE(shown()->findChild<QPushButton*>("m_add")->isEnabled());
}

TEST_F(PStatePageVeskTest, FailedRegisterWriteStillCompletesTheSave)
{
    build();
    // The fault hits writes to the first P-state register and is set once the tables were read.
    // The edit below makes the table modified, so the save has registers to write; it must still
    // run to its end and report the change once.
    platform.machine().addFault(sim::Fault::msr(PSTATE_MSR, sim::Access::Write));
    emit combo(1, 3)->textActivated("0x20");
    int modified = 0;
    QObject::connect(page.get(), &PStateConfigController::pstatesModified, [&] { ++modified; });
    CPUTopology::CPUs cpus = allCPUs();
    page->onSave(cpus);
    EXPECT_EQ(modified, 1);
    platform.machine().clearFaults();
}

} // namespace
