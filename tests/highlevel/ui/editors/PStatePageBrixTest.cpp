// The Brix P-state page, its edit views and rows, on the simulated brix machine and its
// variants.

#include "app/ConfigException.h"
#include "app/Configuration.h"
#include "highlevel/ui/editors/PStateConfigControllerBrix.h"
#include "highlevel/ui/editors/PStateEditControllerBrix.h"
#include "highlevel/ui/editors/PStatePageSupport.h"

#include "lowlevel/CPU.h"
#include "lowlevel/TransitionTimingsBrix.h"
#include "pstates/CorePStateBrix.h"
#include "pstates/CorePStateTableBrix.h"
#include "tests/highlevel/ui/editors/PStatePageFixture.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Column indexes of the P-state grid. FID and VID cells are reached as combo boxes, FREQUENCY and
// VOLTAGE cells as text items that follow the selected codes.
constexpr int FID = 0, VID = 1, FREQUENCY = 2, VOLTAGE = 3;
constexpr uint32_t MSR_C001_0042 = 0xC0010042u;
constexpr uint32_t REVISION4_SIGNATURE = 0x00020FB2u;

// Revision index 4 (extended model 2) with the given limits in C001_0042: MaxFID [21:16],
// MaxVID [52:48], MinVID [60:56].
sim::Profile revision4(uint8_t maxFid, uint8_t maxVid, uint8_t minVid)
{
    sim::Profile profile = sim::Profile::preset("brix");
    for (sim::CpuProfile& cpu : profile.cpus) {
        // Both signature leaves get the same value, so the revision does not depend on which one
        // is read.
        cpu.cpuid[0x00000001].eax = REVISION4_SIGNATURE;
        cpu.cpuid[0x80000001].eax = REVISION4_SIGNATURE;
        uint64_t& status = cpu.msrs[MSR_C001_0042];
        // Only the limit fields are cleared; the other status bits keep the preset's values.
        status &= ~((0x3Full << 16) | (0x3Full << 48) | (0x1Full << 56));
        // The casts to 64 bits are needed because the shifts reach bit 56. The arguments are not
        // masked, so they must fit their fields. Limits 0x0E, 0x08 and 0x12 give
        // 0x12080000000E0000 in these fields.
        status |= (uint64_t(maxFid) << 16) | (uint64_t(maxVid) << 48) | (uint64_t(minVid) << 56);
    }
    return profile;
}

// Takes the profile by value, so the caller's copy keeps its brand. The ID replaces the low eight
// bits of EBX and must lie in 0 to 255, or it would spill into the bits above.
sim::Profile withBrand(sim::Profile profile, int brandId)
{
    for (sim::CpuProfile& cpu : profile.cpus)
        cpu.cpuid[0x00000001].ebx = (cpu.cpuid[0x00000001].ebx & ~0xFFu) | static_cast<uint32_t>(brandId);
    return profile;
}

// Two nodes of two CPUs each.
sim::Profile twoNodes()
{
    QJsonObject document{{"base", "brix"}, {"name", "brix-2node"}, {"nodeCount", 2}, {"cpuCount", 4},
                         {"apicIds", QJsonArray{0, 1, 2, 3}}, {"os", QJsonObject{{"processorCount", 4}}}};
    QString error;
    sim::Profile profile = sim::Profile::fromJson(document, &error);
    // An invalid profile ends the test with the parser's message instead of building a machine
    // from it.
    if (!profile.isValid())
        throw std::runtime_error("test profile: " + error.toStdString());
    return profile;
}

// Builds the page over hand-made tables. The fixture owns platform, tables and page, and each
// build() replaces all three, so pointers to widgets, tables or P-states taken earlier must not be
// used afterwards.
class PStatePageBrixTest : public PStatePageFixture<PStateConfigControllerBrix>
{
protected:
    void buildBrix() { build(sim::Profile::preset("brix")); }
    // The tables generated from the limits, one per CPU, as the brix machines (no _PSS) give
    // them; built directly, so that the variants with other signatures have them too.
    void build(const sim::Profile& profile)
    {
        // The page was given raw pointers to the tables and the accessor, and the tables were
        // built on the accessor, so they are destroyed in reverse order of creation.
        page.reset();
        tables.reset();
        platform.reset(); // one machine at a time: the old one goes first
        platform.reset(new SimulatedPlatform(profile));
        tables.reset(new CorePStateTable::CorePStateTableList);
        // Tables follow the topology's CPU order, so tables->at(t) belongs to cpus().at(t).
        for (const CPU* cpu : platform->accessor().topology()->cpus())
            tables->push_back(new CorePStateTableBrix(platform->accessor(), cpu));
        page.reset(new PStateConfigControllerBrix(&platform->accessor(), tables.get(), nullptr));
        // Drops the accesses made during construction, so that later checks see only what the
        // page's flows do.
        platform->machine().clearTrace();
    }
    // Gives null if the P-state is of another type; the tests dereference the result directly.
    CorePStateBrix* pstateOf(int t, int p) { return dynamic_cast<CorePStateBrix*>(tables->at(t)->pstates.at(p)); }
    void storeCustom(int t, const std::vector<unsigned>& fids)
    {
        // Stores a table as a custom configuration would hold it, every entry with VID 0x0A.
        // Entries already stored beyond the end of fids are not removed.
        tableKey(t, "source").setValue<std::string>("custom");
        for (std::size_t p = 0; p < fids.size(); ++p) {
            pstateKey(t, static_cast<int>(p), "FID").setValue<unsigned int>(fids[p]);
            pstateKey(t, static_cast<int>(p), "VID").setValue<unsigned int>(0x0A);
        }
    }
};

TEST_F(PStatePageBrixTest, FidStepAndRangesFollowTheRevision)
{
    build(revision4(0x0E, 0x08, 0x12));
    EXPECT_EQ(items(combo(0, FID)),
              (std::vector<std::string>{"0x00", "0x02", "0x04", "0x06", "0x08", "0x0A", "0x0C", "0x0E"}));
    EXPECT_EQ(items(combo(0, VID)).front(), "0x08");
    EXPECT_EQ(items(combo(0, VID)).back(), "0x12");
    // 0x08 to 0x12 with both ends included: 18 - 8 + 1 = 11 codes.
    EXPECT_EQ(combo(0, VID)->count(), 11);
    page->allowUnfusedValuesToggled(true);
    EXPECT_EQ(items(combo(0, FID)).back(), "0x2A");
    EXPECT_EQ(items(combo(0, VID)).back(), "0x1F");

    // An odd FID where the step is 2: the box is empty, the code stays.
    page->allowUnfusedValuesToggled(false);
    pstateOf(0, 0)->setFid(0x0B);
    // Cancelling refills the rows from the tables, which brings the FID set behind the page's back
    // into view.
    page->onCancel();
    EXPECT_EQ(combo(0, FID)->currentIndex(), -1);
    // An empty box must not count as an edit, or merely showing such a P-state would mark the
    // table as changed.
    EXPECT_FALSE(qobject_cast<PStateEditControllerBrix*>(shown())->isModified(tables->front()));

    buildBrix(); // revision index 5
    const unsigned maxFid = dynamic_cast<CorePStateTableBrix*>(tables->front())->maxFid();
    // The step is 1 at this revision, so the list runs from 0 to maxFid with no gaps.
    EXPECT_EQ(combo(0, FID)->count(), static_cast<int>(maxFid) + 1);
    page->allowUnfusedValuesToggled(true);
    EXPECT_EQ(items(combo(0, FID)).back(), "0x2A");
    EXPECT_EQ(items(combo(0, VID)).back(), "0x3F");
}

TEST_F(PStatePageBrixTest, Cells)
{
    struct Case { const char* name; sim::Profile profile; int column; const char* code; const char* shown; };
    // The frequency fits 800 MHz plus 100 MHz per FID: 800 + 42 * 100 = 5000. VID 8 fits 1.550 V
    // less eight steps of 25 mV, which is 1.350 V; brand 9 shows 0.1 V less for the same code.
    const Case cases[] = {
        {"FID 42", sim::Profile::preset("brix"), FID, "0x2A", "5000 MHz"},
        {"VID 8", sim::Profile::preset("brix"), VID, "0x08", "1.350 V"},
        {"VID 8 with brand 9", withBrand(sim::Profile::preset("brix"), 9), VID, "0x08", "1.250 V"},
        {"VID 33 at revision 5", sim::Profile::preset("brix"), VID, "0x21", "0.750 V"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.profile);
        // Codes such as 0x2A and 0x21 may lie outside the fused limits, so the full lists are
        // enabled first.
        page->allowUnfusedValuesToggled(true);
        // Emits the signal of a user's choice; changing the index from code would not raise
        // textActivated.
        emit combo(0, c.column)->textActivated(c.code);
        EXPECT_EQ(grid()->item(0, c.column == FID ? FREQUENCY : VOLTAGE)->text().toStdString(), c.shown);
    }
}

TEST_F(PStatePageBrixTest, NoRowLimitAndAKeptInsertList)
{
    buildBrix();
    // Four rows give five insert points: one before each row, and the bottom.
    EXPECT_EQ(insertPoints(), (std::vector<std::string>{"PState 0", "PState 1", "PState 2", "PState 3", "Bottom"}));
    insertPoint()->setCurrentIndex(insertPoint()->count() - 1);
    // Every click has to add a row for this loop to end.
    while (grid()->rowCount() < 20)
        clickButton("m_add");
    EXPECT_TRUE(boxes.empty());
    // The insert list grows with the rows, yet the selection has to stay at the bottom for the
    // next click.
    EXPECT_EQ(insertPoint()->currentText(), "Bottom");
    EXPECT_EQ(headers().back(), "PState 19");
    EXPECT_EQ(combo(19, VID)->currentText(), "0x08"); // MaxVID
    EXPECT_EQ(grid()->item(19, FREQUENCY)->text(), "800 MHz");

    buildBrix();
    const std::string second = combo(1, FID)->currentText().toStdString();
    // Index 1 inserts before the old row 1, which moves down to row 2 with its FID, as the
    // comparison below shows.
    insertPoint()->setCurrentIndex(1);
    clickButton("m_add");
    EXPECT_EQ(headers(), (std::vector<std::string>{"PState 0", "PState 1", "PState 2", "PState 3", "PState 4"}));
    EXPECT_EQ(combo(2, FID)->currentText().toStdString(), second);
    selectRows({1, 2});
    clickButton("m_delete");
    // Five rows less the two deleted leave three insert points and the bottom.
    EXPECT_EQ(insertPoints(), (std::vector<std::string>{"PState 0", "PState 1", "PState 2", "Bottom"}));
}

// Save keeps each P-state's transition timings; a new row gets the default record. No flow
// writes a register.
TEST_F(PStatePageBrixTest, SaveKeepsTimingsAndWritesNoRegister)
{
    buildBrix();
    TransitionTimingsBrix timings;
    // Values that differ from the defaults, so a record replaced by a default one on saving would
    // be noticed.
    timings.voltStabilizationTime = 9;
    timings.stopGrantTimeoutCount = 1000;
    timings.writeToPort80 = true;
    // Each CPU has its own table, so both get the record at P-state 1.
    for (std::size_t t = 0; t < tables->size(); ++t)
        pstateOf(static_cast<int>(t), 1)->setTransitionTimings(timings);
    // Reloads the page from the changed tables before the edit begins.
    page->onCancel();
    setSwitch("useCOFVID", false);
    insertPoint()->setCurrentIndex(insertPoint()->count() - 1);
    clickButton("m_add");
    int modified = 0;
    QObject::connect(page.get(), &PStateConfigController::pstatesModified, [&] { ++modified; });
    save();
    // One save gives one notification, although it changes two tables.
    EXPECT_EQ(modified, 1);
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(pstateOf(t, 1)->transitionTimings().voltStabilizationTime, 9);
        EXPECT_EQ(pstateOf(t, 1)->transitionTimings().stopGrantTimeoutCount, 1000);
        EXPECT_TRUE(pstateOf(t, 1)->transitionTimings().writeToPort80);
        // Index 4 is the row added at the bottom, after the four existing P-states.
        const TransitionTimingsBrix& fresh = pstateOf(t, 4)->transitionTimings();
        EXPECT_EQ(fresh.voltStabilizationTime, TransitionTimingsBrix().voltStabilizationTime);
        EXPECT_EQ(fresh.stopGrantTimeoutCount, TransitionTimingsBrix().stopGrantTimeoutCount);
        EXPECT_FALSE(fresh.writeToPort80);
    }
    EXPECT_EQ(tableKey(1, "source").getValue<std::string>(), "custom");
    EXPECT_EQ(PStatePageSupport::storedPStateCount(0), 5u);

    // Runs the cancel, load, toggle and update paths as well, so the zero below covers more than
    // saving. The trace has not been cleared since build().
    page->onCancel();
    page->onConfigLoaded();
    page->allowUnfusedValuesToggled(true);
    page->onPStatesUpdated(tables.get());
    EXPECT_EQ(registerWrites(), 0);
}

TEST_F(PStatePageBrixTest, ShrunkTableIsStoredAndLoadedAtItsSize)
{
    buildBrix();
    // Deletes the last two of four rows, leaving P-states 0 and 1 in both tables.
    selectRows({2, 3});
    clickButton("m_delete");
    save();
    EXPECT_EQ(PStatePageSupport::storedPStateCount(0), 2u);
    EXPECT_EQ(PStatePageSupport::storedPStateCount(1), 2u);

    // Four stored into two: clones of the second P-state, its timings included.
    TransitionTimingsBrix timings;
    timings.maxVoltageStep = 3;
    // P-state 1 is now the last one, so its timings mark the P-states that are cloned from it when
    // the table grows.
    pstateOf(0, 1)->setTransitionTimings(timings);
    storeCustom(0, {2, 4, 6, 8});
    // The second table is stored with two entries while the first has four, so each must be loaded
    // at its own size.
    storeCustom(1, {2, 4});
    page->onConfigLoaded();
    ASSERT_EQ(tables->at(0)->pstates.size(), 4u);
    // A clone takes over only the timings: FID and VID come from the stored entry.
    EXPECT_EQ(pstateOf(0, 3)->fid(), 8);
    EXPECT_EQ(pstateOf(0, 3)->vid(), 0x0A);
    EXPECT_EQ(pstateOf(0, 3)->transitionTimings().maxVoltageStep, 3);
    EXPECT_EQ(tables->at(1)->pstates.size(), 2u);
    EXPECT_EQ(grid()->rowCount(), 4);
}

TEST_F(PStatePageBrixTest, StoredSourceWordsAndNewLists)
{
    buildBrix();
    // The expected reloads are a list, so an unwanted signal fails the check as a missing or
    // repeated one does. The words "auto" and "bogus" must request nothing.
    struct Case { const char* word; std::vector<CorePStateTable::Source> expected; };
    const Case cases[] = {{"pss", {CorePStateTable::Pss}}, {"xpss", {CorePStateTable::Xpss}},
                          {"fused", {CorePStateTable::Fused}}, {"auto", {}}, {"bogus", {}}};
    for (const Case& c : cases) {
        tableKey(0, "source").setValue<std::string>(c.word);
        std::vector<CorePStateTable::Source> reloads;
        QMetaObject::Connection connection = QObject::connect(
            page.get(), &PStateConfigController::reloadPStates, [&](CorePStateTable::Source s) { reloads.push_back(s); });
        page->onConfigLoaded();
        // The lambda holds a reference to this round's local vector, so the connection must end
        // before the vector does.
        QObject::disconnect(connection);
        EXPECT_EQ(reloads, c.expected) << c.word;
    }
    for (CorePStateTable* table : *tables)
        table->source = CorePStateTable::Pss;
    // New tables bring their own source, which replaces the word left in the first key by the last
    // round, "bogus".
    page->onPStatesUpdated(tables.get());
    EXPECT_EQ(tableKey(0, "source").getValue<std::string>(), "pss");
    EXPECT_EQ(tableKey(1, "source").getValue<std::string>(), "pss");
    EXPECT_EQ(registerWrites(), 0);
}

TEST_F(PStatePageBrixTest, OneViewPerNodeOnItsFirstTable)
{
    buildBrix();
    QStackedWidget* stack = page->findChild<QStackedWidget*>();
    EXPECT_EQ(stack->count(), 1);
    QWidget* first = shown();
    // The second CPU shares the node, so selecting it must keep the same view.
    page->onCPUSelected(platform->accessor().topology()->cpus().at(1));
    EXPECT_EQ(shown(), first);
    emit combo(0, VID)->textActivated("0x0A");
    save();
    // The edit was made in the view of the first table, but saving carries it to the other CPU of
    // the node.
    EXPECT_EQ(tables->at(1)->pstates.front()->vid(), 0x0A);

    build(twoNodes());
    ASSERT_EQ(tables->size(), 4u);
    // The rebuild destroyed the old page and its stack, so the new one has to be looked up.
    stack = page->findChild<QStackedWidget*>();
    ASSERT_EQ(stack->count(), 2);
    for (int node = 0; node < 2; ++node) {
        // With two CPUs per node, the first CPUs are 0 and 2, and so are the indexes of the tables
        // expected in the views.
        page->onCPUSelected(platform->accessor().topology()->cpus().at(node * 2));
        EXPECT_EQ(qobject_cast<PStateEditControllerBrix*>(shown())->table(), tables->at(node * 2));
    }
}

// A custom file with one table entry for two tables: the load fails at the missing entry
// before any table changes.
// A Brix P-state is its FID's operating point: rows of one FID are not saved (the table
// holds each FID once, whatever the VIDs), and stored P-states of one FID refuse the load in
// its check.
TEST_F(PStatePageBrixTest, OneFidTwiceIsNeitherSavedNorLoaded)
{
    buildBrix();
    setSwitch("useCOFVID", false);
    insertPoint()->setCurrentIndex(insertPoint()->count() - 1);
    // Two rows added at the bottom, 4 and 5, start with the same FID.
    clickButton("m_add");
    clickButton("m_add");
    // Moves row 5 to the next VID, so that the two rows differ in voltage and still clash by FID.
    emit combo(5, VID)->textActivated(combo(5, VID)->itemText(combo(5, VID)->currentIndex() + 1));
    const std::size_t rows = tables->front()->pstates.size();
    save();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front(), "Cannot save PStates: Two PStates have one FID; nothing was saved.");
    EXPECT_EQ(tables->front()->pstates.size(), rows);
    // The refused save must leave the stored source alone too, not just the tables in memory.
    EXPECT_NE(tableKey(0, "source").getValue<std::string>(), "custom");
    // A different FID for row 5 resolves the clash; the second save adds both rows and shows no
    // further box.
    emit combo(5, FID)->textActivated("0x06");
    save();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(tables->front()->pstates.size(), rows + 2);

    // Covers a repeat with another FID in between and one side by side. In both lists the last
    // element is the repeated FID, which the message check relies on.
    for (const std::vector<unsigned>& fids : {std::vector<unsigned>{2, 4, 2}, std::vector<unsigned>{6, 6}}) {
        buildBrix();
        storeCustom(0, fids);
        // The second table is valid, so the refusal can only concern table 0, whose path the
        // message must name.
        storeCustom(1, {2, 4});
        try {
            page->checkStoredConfiguration();
            // Reached only if the check did not throw.
            ADD_FAILURE() << "a stored FID given twice passed the check";
        } catch (const ConfigException& refusal) {
            EXPECT_NE(std::string(refusal.what()).find("cpuSettings/pstateTable[0]"), std::string::npos)
                << refusal.what();
            EXPECT_NE(std::string(refusal.what()).find("one FID (" + std::to_string(fids.back()) + ")"),
                      std::string::npos)
                << refusal.what();
        }
        Configuration::instance().size();
    }
}

// A custom file without the second CPU's table (saved by a run that left that CPU out): the
// first table takes the stored P-states, the second CPU keeps its own table.
TEST_F(PStatePageBrixTest, ACPUWithoutAStoredTableKeepsItsOwn)
{
    buildBrix();
    // Remembers the second CPU's FIDs before the load, for comparison afterwards.
    std::vector<int> second;
    for (const CorePState* pstate : tables->at(1)->pstates)
        second.push_back(pstate->fid());
    // Only table 0 is stored, with three P-states.
    storeCustom(0, {2, 4, 6});
    EXPECT_NO_THROW(page->onConfigLoaded());
    ASSERT_EQ(tables->front()->pstates.size(), 3u);
    EXPECT_EQ(pstateOf(0, 2)->fid(), 6);
    std::vector<int> kept;
    for (const CorePState* pstate : tables->at(1)->pstates)
        kept.push_back(pstate->fid());
    EXPECT_EQ(kept, second);
}

} // namespace
