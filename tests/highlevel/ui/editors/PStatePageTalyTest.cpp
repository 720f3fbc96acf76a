// The Taly P-state page, its edit views and rows, on the simulated taly machines.

#include "app/ConfigException.h"
#include "highlevel/ui/editors/PStateConfigControllerTaly.h"
#include "highlevel/ui/editors/PStateEditControllerTaly.h"
#include "highlevel/ui/editors/PStateConfigParam.h"
#include "highlevel/ui/editors/PStatePageSupport.h"

#include "pstates/CorePStateTableTaly.h"
#include "pstates/CorePStateTaly.h"
#include "tests/highlevel/ui/editors/PStatePageFixture.h"

#include <QLabel>

namespace {

// P-state n sits in the MSR at this address plus n: P-state 5 in 0xC0010069.
constexpr uint32_t PSTATE_MSR = 0xC0010064u;
// Grid columns; column 0 is Enable. The first three hold combo boxes, the last two plain text
// items.
constexpr int FID = 1, DID = 2, VID = 3, FREQUENCY = 4, VOLTAGE = 5;

class PStatePageTalyTest : public PStatePageFixture<PStateConfigControllerTaly>
{
protected:
    void buildTaly(const char* preset = "taly", CorePStateTable::Source source = CorePStateTable::Auto)
    {
        build(sim::Profile::preset(preset), source);
    }
    uint64_t msr(int n, int cpu = 0) { return platform->machine().peekMsr(cpu, PSTATE_MSR + n); }
    // PstateMaxVal is bits 10:8 of node 0's function 3 register 0xDC: 0x400 reads as 4.
    unsigned pstateMaxVal() { return (platform->machine().peekNode(0, 3, 0xDC) >> 8) & 7; }
    void addRows(int count)
    {
        // Picking Bottom once is enough: the insert point stays there while rows are added above
        // it.
        insertPoint()->setCurrentIndex(insertPoint()->count() - 1); // Bottom
        for (int i = 0; i < count; ++i)
            clickButton("m_add");
    }
    void storeCustom(int t, const std::vector<unsigned>& fids)
    {
        // No size key is written: the load takes the number of P-states from the stored entries.
        // DID and VID are the same throughout, so a test tells the P-states apart by FID.
        tableKey(t, "source").setValue<std::string>("custom");
        for (std::size_t p = 0; p < fids.size(); ++p) {
            pstateKey(t, static_cast<int>(p), "Enable").setValue<bool>(true);
            pstateKey(t, static_cast<int>(p), "FID").setValue<unsigned int>(fids[p]);
            pstateKey(t, static_cast<int>(p), "DID").setValue<unsigned int>(1);
            pstateKey(t, static_cast<int>(p), "VID").setValue<unsigned int>(0x20);
        }
    }
};

TEST_F(PStatePageTalyTest, ColumnsRowsAndHiddenNbVID)
{
    buildTaly();
    ASSERT_EQ(grid()->columnCount(), 6);
    const std::vector<std::string> columns = {"Enable", "FID", "DID", "VID", "Frequency", "Voltage"};
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(grid()->horizontalHeaderItem(column)->text().toStdString(), columns[column]);
    EXPECT_EQ(headers(), (std::vector<std::string>{"PState 0", "PState 1", "PState 2", "PState 3"}));
    EXPECT_EQ(insertPoints(), (std::vector<std::string>{"PState 0", "PState 1", "PState 2", "PState 3", "Bottom"}));
    // The page is never shown here, so isVisible() would be false for any widget; isHidden() tells
    // that these were hidden on purpose.
    for (const char* name : {"m_nbvidTitle", "m_nbVID", "m_nbVoltage"}) {
        QWidget* widget = shown()->findChild<QWidget*>(name);
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_TRUE(widget->isHidden()) << name;
    }
    EXPECT_EQ(shown()->findChild<QComboBox*>("m_nbVID")->count(), 0);
    EXPECT_EQ(tableKey(0, "source").getValue<std::string>(), "auto");
    EXPECT_FALSE(pstateKey(0, 0, "Enable").getValue<bool>());
}

TEST_F(PStatePageTalyTest, CodeRangesAndCells)
{
    buildTaly();
    const CorePStateTable& table = *tables->front();
    EXPECT_EQ(combo(0, FID)->count(), 64);
    EXPECT_EQ(combo(0, DID)->count(), 4);
    // Base 0 lets toUInt() take the 0x prefix of the item text, so codes are compared as numbers.
    EXPECT_EQ(combo(0, VID)->itemText(0).toUInt(nullptr, 0), table.maxVid());
    EXPECT_EQ(combo(0, VID)->itemText(combo(0, VID)->count() - 1).toUInt(nullptr, 0), table.minVid());
    // Qt emits textActivated when a user picks an item, not when code sets the index, so the test
    // emits it itself.
    emit combo(0, FID)->textActivated("0x10");
    emit combo(0, DID)->textActivated("0x03");
    EXPECT_EQ(grid()->item(0, FREQUENCY)->text(), "300 MHz");
    emit combo(0, VID)->textActivated("0x10");
    EXPECT_EQ(grid()->item(0, VOLTAGE)->text(), "1.350 V");
    // No ItemIsEditable flag: the voltage follows the VID and cannot be typed in.
    EXPECT_EQ(grid()->item(0, VOLTAGE)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // Unfused values open the full register fields: FID already had its 64 codes (6 bits), DID
    // grows from 4 codes to end at 0x07, VID reaches 128 codes (7 bits).
    page->allowUnfusedValuesToggled(true);
    EXPECT_EQ(combo(0, FID)->count(), 64);
    EXPECT_EQ(items(combo(0, DID)).back(), "0x07");
    EXPECT_EQ(combo(0, VID)->count(), 128);
}

TEST_F(PStatePageTalyTest, RowLimits)
{
    struct Case { const char* preset; bool control; int accepted; bool refused; };
    // accepted counts the rows already loaded. The 12 of the last case is no limit, just more rows
    // than the 8 that usePStateControl allows on the same machine.
    for (Case c : {Case{"taly", true, 8, true}, Case{"taly-fmax", true, 7, true}, Case{"taly", false, 12, false}}) {
        SCOPED_TRACE(std::string(c.preset) + (c.control ? " with" : " without") + " usePStateControl");
        boxes.clear();
        // The reset would also drop the switch, so it comes first, and both come before the page
        // is built.
        Configuration::resetForTesting();
        setSwitch("usePStateControl", c.control);
        buildTaly(c.preset);
        // taly starts with four rows: 8 - 4 + 1 = 5 clicks, the fifth refused; in the last case 12
        // - 4 + 0 = 8 clicks, none refused.
        addRows(c.accepted - grid()->rowCount() + (c.refused ? 1 : 0));
        EXPECT_EQ(grid()->rowCount(), c.accepted);
        EXPECT_EQ(boxes.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(boxes.front(), "Cannot add PState: The maximum number of supported PStates may not be exceeded");
        }
        EXPECT_EQ(insertPoints().size(), static_cast<std::size_t>(c.accepted + 1));
        // Twelve rows can still be saved, because without usePStateControl the save goes to the
        // configuration and leaves the registers alone.
        if (!c.control) {
            save();
            EXPECT_EQ(PStatePageSupport::storedPStateCount(0), 12u);
            EXPECT_EQ(registerWrites(), 0);
        }
    }
}

TEST_F(PStatePageTalyTest, InsertListIsKeptEntryByEntry)
{
    buildTaly();
    addRows(1);
    EXPECT_EQ(insertPoint()->currentText(), "Bottom");
    EXPECT_EQ(headers().back(), "PState 4");
    // Index 1 inserts above PState 1. The headers are numbered by position, so the new row is
    // recognised by its frequency, not its header.
    insertPoint()->setCurrentIndex(1);
    clickButton("m_add");
    EXPECT_EQ(headers(), (std::vector<std::string>{"PState 0", "PState 1", "PState 2", "PState 3", "PState 4", "PState 5"}));
    EXPECT_EQ(grid()->item(1, FREQUENCY)->text(), "800 MHz"); // the new row
    EXPECT_EQ(insertPoint()->currentText(), "PState 1");
    // Removes the inserted row and the one it pushed down, which leaves four rows of six.
    selectRows({1, 2});
    clickButton("m_delete");
    EXPECT_EQ(insertPoints(), (std::vector<std::string>{"PState 0", "PState 1", "PState 2", "PState 3", "Bottom"}));
    // With all four rows selected nothing would be left in the table, so the warning appears.
    selectRows({0, 1, 2, 3});
    clickButton("m_delete");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Warning: There must be at least one PState in the table.");
}

// An NbVID other than 0 in the table's first P-state does not make an unchanged table
// modified: the Save is a Cancel.
TEST_F(PStatePageTalyTest, UnchangedSaveIsACancel)
{
    // With the switch off a save writes no registers anyway, so zero writes would prove nothing.
    setSwitch("usePStateControl", true);
    buildTaly();
    // The case needs a non-zero NbVID; with a preset that had 0 here, the test would pass without
    // testing it.
    ASSERT_NE(dynamic_cast<CorePStateTaly*>(tables->front()->pstates.front())->nbVid(), 0);
    int modified = 0;
    QObject::connect(page.get(), &PStateConfigController::pstatesModified, [&] { ++modified; });
    save();
    EXPECT_EQ(modified, 0);
    EXPECT_EQ(registerWrites(), 0);
    EXPECT_EQ(tableKey(0, "source").getValue<std::string>(), "auto");
}

TEST_F(PStatePageTalyTest, SaveStoresWhatIsShownAndWritesWithPStateControl)
{
    struct Case { bool control; };
    for (Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.control);
        Configuration::resetForTesting();
        setSwitch("usePStateControl", c.control);
        buildTaly();
        const uint64_t p1 = msr(1);
        // One row less and one VID changed in the shown view; the save hands both changes to the
        // CPUs it is given, which is why table 1 is checked too.
        selectRows({3});
        clickButton("m_delete");
        emit combo(1, VID)->textActivated("0x20");
        int modified = 0;
        QObject::connect(page.get(), &PStateConfigController::pstatesModified, [&] { ++modified; });
        save();
        EXPECT_EQ(modified, 1);
        EXPECT_EQ(PStatePageSupport::storedPStateCount(0), 3u);
        EXPECT_EQ(PStatePageSupport::storedPStateCount(1), 3u);
        EXPECT_EQ(tableKey(1, "source").getValue<std::string>(), "custom");
        EXPECT_EQ(pstateKey(1, 1, "VID").getValue<unsigned int>(), 0x20u);
        EXPECT_EQ(tables->front()->source, CorePStateTable::Custom);
        if (c.control) {
            // The VID field is bits 15:9 of the P-state register.
            EXPECT_EQ((msr(1) >> 9) & 0x7F, 0x20u);
        } else {
            EXPECT_EQ(msr(1), p1);
            EXPECT_EQ(registerWrites(), 0);
        }

        // A load gives the table as many P-states as were stored.
        page->onConfigLoaded();
        EXPECT_EQ(tables->front()->pstates.size(), 3u);
    }
}

TEST_F(PStatePageTalyTest, CustomLoadClonesTheLastPState)
{
    setSwitch("usePStateControl", true);
    buildTaly();
    // Table 0 grows from four P-states to six; table 1 is given two.
    storeCustom(0, {1, 2, 3, 4, 5, 6});
    storeCustom(1, {1, 2});
    page->onConfigLoaded();
    ASSERT_EQ(tables->at(0)->pstates.size(), 6u);
    // An added P-state takes the next register index and then its own stored values, so the one on
    // register 5 ends up with FID 6.
    EXPECT_EQ(tables->at(0)->pstates[5]->hardwareIndex(), 5);
    EXPECT_EQ(tables->at(0)->pstates[5]->fid(), 6);
    EXPECT_EQ(tables->at(0)->pstates[4]->hardwareIndex(), 4);
    EXPECT_EQ(tables->at(1)->pstates.size(), 2u);
    EXPECT_EQ(grid()->rowCount(), 6);
    // The loaded tables are in the registers. Both CPUs share one node: PstateMaxVal is the
    // highest enabled P-state over both tables, CPU 0's hw5, whichever table was written last.
    EXPECT_EQ(msr(5) & 0x3F, 6u);
    EXPECT_EQ(pstateMaxVal(), 5u);
}

// A stored FID wider than its register field refuses the whole load: the page's check names
// the key and what the field holds, and the load itself, should it meet the value, throws
// before any table changes (the P-state was loaded with the register's FID and the file's VID).
TEST_F(PStatePageTalyTest, LoadedFieldWiderThanItsRegisterRefusesTheLoad)
{
    buildTaly();
    const uint8_t fid = tables->front()->pstates[1]->fid();
    const uint8_t vid = tables->front()->pstates[1]->vid();
    // 0x40 is 64, one more than six bits hold. Table 1 is valid, so the refusal comes from this
    // key.
    storeCustom(0, {1, 0x40});
    storeCustom(1, {1, 2});
    try {
        // EXPECT_THROW cannot look at the message, hence the try block; ADD_FAILURE runs when
        // nothing was thrown.
        page->checkStoredConfiguration();
        ADD_FAILURE() << "the check passed a FID of 0x40";
    } catch (const ConfigException& refusal) {
        EXPECT_STREQ(refusal.what(), "cpuSettings/pstateTable[0]/pstate[1]/FID = 64 is wider than its register field, "
                                     "which holds 0 to 63 (6 bits).");
    }
    EXPECT_THROW(page->onConfigLoaded(), ConfigException);
    EXPECT_EQ(tables->front()->pstates[1]->fid(), fid);
    EXPECT_EQ(tables->front()->pstates[1]->vid(), vid);
}

TEST_F(PStatePageTalyTest, StoredSourceWords)
{
    buildTaly();
    struct Case { const char* word; std::vector<CorePStateTable::Source> expected; };
    const Case cases[] = {
        {"xpss", {CorePStateTable::Xpss}}, {"pss", {CorePStateTable::Pss}}, {"fused", {CorePStateTable::Fused}},
        {"msr", {CorePStateTable::Msr}},   {"auto", {}},                     {"bogus", {}},
    };
    for (const Case& c : cases) {
        tableKey(0, "source").setValue<std::string>(c.word);
        std::vector<CorePStateTable::Source> reloads;
        // reloads lives for one pass and the lambda holds a reference to it, so the connection is
        // cut before the pass ends.
        QMetaObject::Connection connection = QObject::connect(
            page.get(), &PStateConfigController::reloadPStates, [&](CorePStateTable::Source s) { reloads.push_back(s); });
        page->onConfigLoaded();
        QObject::disconnect(connection);
        EXPECT_EQ(reloads, c.expected) << c.word;
        // The page just asks for a reload; nothing here answers the signal, so the four P-states
        // stay.
        EXPECT_EQ(tables->front()->pstates.size(), 4u);
    }
}

TEST_F(PStatePageTalyTest, NewListsReachTheRegistersOnlyWhenFused)
{
    setSwitch("usePStateControl", true);
    buildTaly("taly-fmax");
    std::unique_ptr<CorePStateTable::CorePStateTableList> pss(readTables(CorePStateTable::Pss));
    ASSERT_TRUE(pss);
    platform->machine().clearTrace(); // reading a list may touch registers itself
    page->onPStatesUpdated(pss.get());
    EXPECT_EQ(registerWrites(), 0);
    EXPECT_EQ(tableKey(0, "source").getValue<std::string>(), "pss");

    std::unique_ptr<CorePStateTable::CorePStateTableList> fused(readTables(CorePStateTable::Fused));
    ASSERT_TRUE(fused);
    platform->machine().clearTrace();
    page->onPStatesUpdated(fused.get());
    EXPECT_GT(registerWrites(), 0);
    EXPECT_EQ(tableKey(0, "source").getValue<std::string>(), "fused");
    // n P-states need a PstateMaxVal of at least n - 1, as the registers count from 0.
    EXPECT_GE(pstateMaxVal(), static_cast<unsigned>(fused->front()->pstates.size() - 1));
    // pss and fused are freed when this function returns, before TearDown() drops the page, so the
    // page gets the fixture's list back.
    page->onPStatesUpdated(tables.get());
}

// A custom file without the second CPU's table (saved by a run that left that CPU out): the
// first table takes the stored P-states, the second CPU keeps its own table.
TEST_F(PStatePageTalyTest, ACPUWithoutAStoredTableKeepsItsOwn)
{
    buildTaly();
    std::vector<int> second;
    for (const CorePState* pstate : tables->at(1)->pstates)
        second.push_back(pstate->fid());
    storeCustom(0, {1, 2});
    EXPECT_NO_THROW(page->onConfigLoaded());
    ASSERT_EQ(tables->front()->pstates.size(), 2u);
    EXPECT_EQ(tables->front()->pstates[1]->fid(), 2);
    std::vector<int> kept;
    for (const CorePState* pstate : tables->at(1)->pstates)
        kept.push_back(pstate->fid());
    EXPECT_EQ(kept, second);
}

TEST(PStateConfigFactoryTalyBrix, RegisteredFamilies)
{
    for (auto c : {std::make_pair("taly", "PStateConfigControllerTaly"), std::make_pair("brix", "PStateConfigControllerBrix")}) {
        Configuration::resetForTesting();
        // Declared before the tables and the page, which use its accessor, so it is destroyed
        // after them in each pass.
        SimulatedPlatform platform{QString::fromLatin1(c.first)};
        CorePStateTableListFactoryParam param(&platform.accessor(), CorePStateTable::Auto, true, false);
        std::unique_ptr<CorePStateTable::CorePStateTableList> tables(
            FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
                platform.accessor(), param));
        // PStateConfigController is the return type for both families; metaObject() is virtual, so
        // it names the class the factory really made.
        std::unique_ptr<PStateConfigController> page(
            FamilyFactory<PStateConfigController, PStateConfigParam>::createForSystem(
                platform.accessor(), PStateConfigParam{&platform.accessor(), tables.get(), nullptr}));
        ASSERT_NE(page, nullptr) << c.first;
        EXPECT_STREQ(page->metaObject()->className(), c.second);
    }
    Configuration::resetForTesting();
}

} // namespace
