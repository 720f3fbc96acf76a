// The Brix transition settings page: the timing record of the P-states per node.

#include "highlevel/ui/settings/TransitionSettingsControllerBrix.h"
#include "highlevel/ui/settings/TransitionSettingsEditorBrix.h"

#include "app/Appender.h"
#include "app/ConfigException.h"
#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "app/Logger.h"
#include "app/OStreamAppender.h"
#include "highlevel/ui/settings/TransitionSettingsParams.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "pstates/CorePStateBrix.h"
#include "tests/support/CheckRefusal.h"
#include "tests/support/SimulatedPlatform.h"
#include "transition/SystemTransitioner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

// The firmware Control E0242B0Ah: FID 0Ah, VID 0Ch, voltage stabilization 5, maximum voltage
// step 1, stop-grant count 2 (400), ramp offset 2, isochronous relief 3.
sim::Profile brixWithControl(const char* control)
{
    // Starts from the stock preset, so everything outside the ACPI part, the CPUID and the
    // registers included, stays as in the other Brix tests.
    sim::Profile profile = sim::Profile::preset("brix");
    // The list holds a single P-state, so the first P-state that the page reads its record from
    // can only be the one carrying this Control word.
    QJsonObject state{{"frequency", 1800}, {"power", 30000}, {"latency", 100},
                      {"busMasterLatency", 7}, {"control", control}, {"status", 0}};
    profile.acpi = QJsonObject{{"pss", true}, {"xpss", true}, {"xpssBufferSize", 4},
                               {"states", QJsonArray{state}}};
    return profile;
}

// Two Brix nodes of two CPUs (devices 18h and 19h), one table per CPU.
sim::Profile twoNodeBrix()
{
    // The document names only what differs from the "brix" base. Four processors over two nodes
    // give two CPUs per node, which the record counts below rely on.
    QJsonObject document{{"base", "brix"},
                         {"name", "brix-2node-test"},
                         {"cpuCount", 4},
                         {"apicIds", QJsonArray{0, 1, 2, 3}},
                         {"os", QJsonObject{{"processorCount", 4}}},
                         {"nodeCount", 2}};
    QString error;
    sim::Profile profile = sim::Profile::fromJson(document, &error);
    // EXPECT does not stop the test: a rejected document is reported with its error text, and the
    // profile is returned all the same.
    EXPECT_TRUE(profile.isValid()) << error.toStdString();
    return profile;
}

// Path of a per-node key: cpuSettings, transitionSettings, the node id as index, then the name.
// The reference leads into the shared configuration, so setting a value through it is how the
// tests prepare a load.
Configuration& key(int node, const char* name)
{
    return Configuration::instance().child("cpuSettings").child("transitionSettings")
        .index(unsigned(node)).child(name);
}

class BrixPage : public ::testing::Test
{
protected:
    // The configuration is reached through instance() and outlives a single test, so it is reset
    // before and after each one. Otherwise keys of one test would reach the next.
    void SetUp() override { Configuration::resetForTesting(); }
    void TearDown() override
    {
        // Users go before what they use: the page was given the accessor and the transitioner's
        // tables, and the transitioner was given the accessor, which belongs to the platform.
        page.reset();
        transitioner.reset();
        platform.reset();
        Configuration::resetForTesting();
    }

    // Can be called several times in one test. The old objects go in the order of TearDown before
    // the new platform is made, but the configuration is not reset, so keys of the earlier page
    // remain.
    void build(const sim::Profile& profile, CorePStateTable::Source source = CorePStateTable::Auto)
    {
        page.reset();
        transitioner.reset();
        platform.reset();
        platform.reset(new SimulatedPlatform(profile));
        transitioner.reset(new SystemTransitioner(&platform->accessor(), source));
        // The page comes from the factory rather than from its constructor, so the test also
        // covers the choice of the page by processor family.
        page.reset(FamilyFactory<TransitionSettingsController, TransitionSettingsParams>::createForSystem(
            platform->accessor(),
            TransitionSettingsParams{&platform->accessor(), transitioner->corePStateTables(), nullptr}));
        // Guards the static_cast in editor(). ASSERT only leaves build(), not the calling test.
        ASSERT_TRUE(dynamic_cast<TransitionSettingsControllerBrix*>(page.get()));
    }

    // The stack holds one editor per node, at the index of the node id. Outside that range
    // QStackedWidget::widget() gives null, and so does this method.
    TransitionSettingsEditorBrix* editor(int node)
    {
        QStackedWidget* stack = page->findChild<QStackedWidget*>();
        return static_cast<TransitionSettingsEditorBrix*>(stack->widget(node));
    }
    template <class T>
    T* widget(int node, const char* name)
    {
        // Widgets are found by type and object name within one node's editor, because the editors
        // of both nodes use the same names. Renaming a widget on the page means renaming it here.
        return editor(node)->findChild<T*>(QString::fromLatin1(name));
    }
    CPUTopology::CPUs cpusOfNode(int node)
    {
        return platform->topology().nodes().at(std::size_t(node))->cpus;
    }
    // The records of every P-state of every table whose CPU lies on the node.
    std::vector<TransitionTimingsBrix> records(int node)
    {
        // Copies taken at the time of the call, so a test calls this again after a save or a load.
        // The tables come from the transitioner, not from the page, which shows whether a change
        // reached the P-states themselves.
        std::vector<TransitionTimingsBrix> result;
        for (CorePStateTable* table : *transitioner->corePStateTables())
            for (CorePState* pstate : table->pstates)
                if (pstate->cpus().front()->node->id == node)
                    result.push_back(static_cast<CorePStateBrix*>(pstate)->transitionTimings());
        return result;
    }

    std::unique_ptr<SimulatedPlatform> platform;
    std::unique_ptr<SystemTransitioner> transitioner;
    std::unique_ptr<TransitionSettingsController> page;
};

// What one editor is expected to display. The combo boxes are compared by their text, the keys
// elsewhere by the raw field value: ramp offset 2 reads "50 mV" and relief time 3 reads "80 us".
// The maximum voltage step is not part of it; tests read that through timings().
struct Shown {
    int voltStabilization;
    const char* rampOffset;
    const char* reliefTime;
    int stopGrant;
    bool port80;
};

void expectShown(TransitionSettingsEditorBrix* editor, const Shown& shown)
{
    EXPECT_EQ(editor->findChild<QSpinBox*>("m_voltStabilizationTime")->value(),
              shown.voltStabilization);
    // text() includes the suffix of the spin box, so this checks the unit as well as the number.
    EXPECT_EQ(editor->findChild<QSpinBox*>("m_voltStabilizationTime")->text(),
              QString::number(shown.voltStabilization) + " us");
    EXPECT_EQ(editor->findChild<QComboBox*>("m_rampVoltOffset")->currentText(), shown.rampOffset);
    EXPECT_EQ(editor->findChild<QComboBox*>("m_isochronusReliefTime")->currentText(),
              shown.reliefTime);
    EXPECT_EQ(editor->findChild<QSpinBox*>("m_stopGrantTimeoutCount")->value(), shown.stopGrant);
    EXPECT_EQ(editor->findChild<QCheckBox*>("m_writeToPort80")->isChecked(), shown.port80);
}

TEST_F(BrixPage, ShowsTheRecordOfTheFirstPState)
{
    build(brixWithControl("E0242B0A"));
    // Makes sure that the table came from the ACPI state. With another source the values below
    // would not stem from the Control word.
    ASSERT_EQ(transitioner->corePStateTables()->front()->source, CorePStateTable::Pss);
    expectShown(editor(0), {5, "50 mV", "80 us", 400, false});
    EXPECT_EQ(editor(0)->timings().maxVoltageStep, 1);
    // The keys are filled as soon as the page is made, without a save. The stop-grant key holds
    // the count itself (2 * 200 = 400), while the two combo box keys hold the field values 2 and
    // 3.
    EXPECT_EQ(key(0, "voltStabilizationTime").getValue<int>(), 5);
    EXPECT_EQ(key(0, "stopGrantTimeoutCount").getValue<int>(), 400);
    EXPECT_EQ(key(0, "rampVoltOffset").getValue<int>(), 2);
    EXPECT_EQ(key(0, "isochronusReliefTime").getValue<int>(), 3);
    EXPECT_FALSE(key(0, "writeToPort80").getValue<bool>());

    // The keys of the first page were not reset, yet the new page shows 2 and not 5: it starts
    // from the P-states and not from the stored keys.
    build(sim::Profile::preset("brix"));
    expectShown(editor(0), {2, "50 mV", "80 us", 400, false});
    EXPECT_EQ(editor(0)->timings().maxVoltageStep, 0);
    EXPECT_TRUE(editor(0)->isEnabled());
}

TEST_F(BrixPage, SaveGivesTheShownRecordToTheTickedNodes)
{
    build(twoNodeBrix());
    ASSERT_EQ(platform->topology().nodes().size(), 2u);
    // A save takes the record of the node being shown, so the selection decides whose edits are
    // applied.
    page->onCPUSelected(cpusOfNode(0).front());
    QSignalSpy changes(page.get(), SIGNAL(change()));
    widget<QSpinBox>(0, "m_voltStabilizationTime")->setValue(9);
    widget<QCheckBox>(0, "m_writeToPort80")->setChecked(true);
    // One change() per edited widget.
    EXPECT_EQ(changes.count(), 2);

    CPUTopology::CPUs none;
    // With no CPU ticked no P-state is changed, but the editors are still refreshed, which drops
    // the edits. That is why they are entered again below.
    page->onSave(none);
    for (int node : {0, 1})
        for (const TransitionTimingsBrix& record : records(node))
            EXPECT_EQ(record.voltStabilizationTime, 2) << node;
    expectShown(editor(0), {2, "50 mV", "80 us", 400, false});

    widget<QSpinBox>(0, "m_voltStabilizationTime")->setValue(9);
    widget<QCheckBox>(0, "m_writeToPort80")->setChecked(true);
    widget<QSpinBox>(1, "m_stopGrantTimeoutCount")->setValue(1000);   // dropped by the save
    CPUTopology::CPUs nodeOne = cpusOfNode(1);
    // Node 0 is shown and only node 1 is ticked, so node 0's edits land on node 1. Node 0 keeps
    // its 2, and node 1 gets the shown stop-grant count 400 instead of the 1000 typed into its own
    // editor.
    page->onSave(nodeOne);

    ASSERT_EQ(records(1).size(), 8u);   // two tables of four generated P-states
    for (const TransitionTimingsBrix& record : records(1)) {
        EXPECT_EQ(record.voltStabilizationTime, 9);
        EXPECT_TRUE(record.writeToPort80);
        EXPECT_EQ(record.stopGrantTimeoutCount, 400);
    }
    for (const TransitionTimingsBrix& record : records(0)) {
        EXPECT_EQ(record.voltStabilizationTime, 2);
        EXPECT_FALSE(record.writeToPort80);
    }
    expectShown(editor(0), {2, "50 mV", "80 us", 400, false});
    expectShown(editor(1), {9, "50 mV", "80 us", 400, true});
    EXPECT_EQ(key(1, "voltStabilizationTime").getValue<int>(), 9);
    EXPECT_TRUE(key(1, "writeToPort80").getValue<bool>());
    EXPECT_EQ(key(0, "voltStabilizationTime").getValue<int>(), 2);
}

// A load gives each node's loaded record to the node's P-states at once, as a save does: the
// next FID/VID change carries it, Cancel shows it, and tables made anew take it too.
TEST_F(BrixPage, ConfigurationLoadGivesTheRecordToTheNodesPStates)
{
    build(twoNodeBrix());
    // Only three keys are changed. The stop-grant count and the relief time keep what the page
    // stored when it was made, hence 400 and "80 us" after the load.
    key(1, "rampVoltOffset").setValue<int>(1);
    key(1, "voltStabilizationTime").setValue<int>(17);
    key(1, "writeToPort80").setValue<bool>(true);
    page->onConfigLoaded();

    expectShown(editor(1), {17, "25 mV", "80 us", 400, true});
    EXPECT_EQ(key(1, "voltStabilizationTime").getValue<int>(), 17);
    ASSERT_EQ(records(1).size(), 8u);
    for (const TransitionTimingsBrix& record : records(1)) {
        EXPECT_EQ(record.voltStabilizationTime, 17);
        EXPECT_EQ(record.rampVoltOffset, 1);
        EXPECT_TRUE(record.writeToPort80);
    }
    for (const TransitionTimingsBrix& record : records(0))
        EXPECT_EQ(record.voltStabilizationTime, 2);

    // Cancel goes back to the applied record. It shows 17 because the load has already put 17 into
    // the P-states.
    page->onCancel();
    expectShown(editor(1), {17, "25 mV", "80 us", 400, true});
    EXPECT_EQ(key(1, "voltStabilizationTime").getValue<int>(), 17);

    // New tables bring new P-states without the loaded record. The page has to be told through
    // onPStatesUpdated(), which puts node 1's record into them again.
    ASSERT_TRUE(transitioner->loadPStates(CorePStateTable::Generated, true, false));
    page->onPStatesUpdated(transitioner->corePStateTables());
    expectShown(editor(1), {17, "25 mV", "80 us", 400, true});
    ASSERT_EQ(records(1).size(), 8u);
    for (const TransitionTimingsBrix& record : records(1))
        EXPECT_EQ(record.voltStabilizationTime, 17);
    for (const TransitionTimingsBrix& record : records(0))
        EXPECT_EQ(record.voltStabilizationTime, 2);
}

// The control word carries the stop-grant count / 200 in seven bits and the stabilization time
// in seven bits: nothing larger is shown, stored or loaded.
TEST_F(BrixPage, RangesStopAtTheControlWordFields)
{
    build(sim::Profile::preset("brix"));
    QSpinBox* stabilization = widget<QSpinBox>(0, "m_voltStabilizationTime");
    QSpinBox* stopGrant = widget<QSpinBox>(0, "m_stopGrantTimeoutCount");
    // Seven bits end at 127. The count is divided by 200, so 25599 still gives 127 (127 * 200 =
    // 25400, plus a remainder of 199), while 25600 gives 128 and needs an eighth bit.
    EXPECT_EQ(stabilization->maximum(), 127);
    EXPECT_EQ(stopGrant->maximum(), 25599);

    // One beyond a field refuses the whole load (it was skipped with a warning while the rest
    // was loaded): the load check names the key, and the load throws before it takes any key.
    const struct {
        const char* key;
        int value;
    } refused[] = {{"voltStabilizationTime", 128}, {"stopGrantTimeoutCount", 25600},
                   {"rampVoltOffset", 4}, {"isochronusReliefTime", -1}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.key);
        // The old value is put back at the end of the turn, so that only one key is wrong at a
        // time and the refusal can be matched to it.
        const int before = key(0, r.key).getValue<int>();
        key(0, r.key).setValue<int>(r.value);
        const std::string refusal = checkRefusal(*page);
        EXPECT_NE(refusal.find(std::string("The transition settings key ") + r.key + " = " + std::to_string(r.value)),
                  std::string::npos)
            << refusal;
        EXPECT_THROW(page->onConfigLoaded(), ConfigException);
        // The editor is unchanged after the throw.
        expectShown(editor(0), {2, "50 mV", "80 us", 400, false});
        key(0, r.key).setValue<int>(before);
    }
    // With the keys restored the same page accepts a load, so a refusal leaves no lasting effect.
    key(0, "writeToPort80").setValue<bool>(true);
    page->onConfigLoaded();
    expectShown(editor(0), {2, "50 mV", "80 us", 400, true});

    // The largest values that fit are taken unchanged, one below those refused above.
    key(0, "voltStabilizationTime").setValue<int>(127);
    key(0, "stopGrantTimeoutCount").setValue<int>(25599);
    page->onConfigLoaded();
    EXPECT_EQ(editor(0)->timings().voltStabilizationTime, 127);
    EXPECT_EQ(editor(0)->timings().stopGrantTimeoutCount, 25599);
}

// A node whose first CPU no table lists: defaults, disabled, nothing applied; its keys still
// lie at its node id.
TEST_F(BrixPage, NodeWithoutTablesAppliesNothing)
{
    build(twoNodeBrix());
    CorePStateTable::CorePStateTableList nodeZeroOnly;
    // The filtered list shares its tables with the transitioner, so records(1) can still look at
    // node 1's P-states while the page knows nothing of them.
    for (CorePStateTable* table : *transitioner->corePStateTables())
        if (table->pstates.front()->cpus().front()->node->id == 0)
            nodeZeroOnly.push_back(table);
    page->onPStatesUpdated(&nodeZeroOnly);
    EXPECT_FALSE(editor(1)->isEnabled());
    EXPECT_TRUE(editor(0)->isEnabled());

    page->onCPUSelected(cpusOfNode(0).front());
    widget<QSpinBox>(0, "m_voltStabilizationTime")->setValue(40);
    CPUTopology::CPUs all = platform->topology().cpus();
    // Both nodes are ticked, yet the 40 reaches node 0 only, because node 1 has no table on this
    // page.
    page->onSave(all);
    for (const TransitionTimingsBrix& record : records(1))
        EXPECT_EQ(record.voltStabilizationTime, 2);
    for (const TransitionTimingsBrix& record : records(0))
        EXPECT_EQ(record.voltStabilizationTime, 40);
    expectShown(editor(1), {2, "50 mV", "80 us", 400, false});
    EXPECT_EQ(key(1, "voltStabilizationTime").getValue<int>(), 2);

    // The page was given the address of a local list, so it is detached before that list is
    // emptied and goes out of scope. A null list disables node 0 as well.
    page->onPStatesUpdated(nullptr);
    EXPECT_FALSE(editor(0)->isEnabled());
    nodeZeroOnly.clear();   // the tables stay the transitioner's
}

} // namespace

// Run by hand under Xvfb with --gtest_also_run_disabled_tests to look at the page; saves
// transition-brix.png into VANTREL_SCREENSHOT_DIR.
TEST_F(BrixPage, DISABLED_SavesScreenshot)
{
    const QString dir = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR", QStringLiteral("."));
    build(sim::Profile::preset("brix"));
    // expandedTo() takes the larger width and height, so the picture is at least 320 by 160.
    page->resize(page->sizeHint().expandedTo(QSize(320, 160)));
    page->show();
    page->grab().save(dir + "/transition-brix.png");
}
