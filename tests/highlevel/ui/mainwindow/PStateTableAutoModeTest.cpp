// The automatic boost mode of Sorn through the P-state table: the mode the settings dialog
// announces reaches the cores and the shared random picker, and the boost model's writes of
// D18F4x15C during an automatic run lose none of the bits the cores force.

#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "features/CPUBoostSettingsParams.h"
#include "features/CPUBoostSettingsSornPirk.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "lowlevel/CPU.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "transition/CoreTransitioner.h"
#include "transition/SyncRandomPicker.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint16_t D18F4x15C = 0x15C;
constexpr unsigned int FORCEBOOST_BASE = 16;
constexpr unsigned int FORCETHROTTLE_BASE = 8;
constexpr uint32_t BOOSTSRC_MASK = 0x3u;
const int WAIT_MS = 30000;

Configuration& config()
{
    return Configuration::instance();
}

Configuration& transitionSettings(const CoreTransitioner* core)
{
    return config().child("cpuSettings").child("genericTransitionSettings")
        .child("CPU" + std::to_string(core->cpus()->front()->apicId));
}

class SornAutoMode : public ::testing::Test
{
protected:
    SornAutoMode() : machine("sorn"), table(machine.table())
    {
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes.push_back(request.title.toStdString() + ": " + request.text.toStdString());
            return MessageBoxes::defaultAnswer(request);
        });
    }
    ~SornAutoMode() override { MessageBoxes::setHandler(MessageBoxes::Handler()); }

    const std::vector<CoreTransitioner*>& cores() { return table.systemTransitioner()->coreTransitioners(); }
    CPUBoostSettingsSornPirk* model()
    {
        CPUBoostSettingsParams params{&machine.accessor()};
        return dynamic_cast<CPUBoostSettingsSornPirk*>(
            FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(machine.accessor(), params));
    }
    // The dialog's announcement of a loaded mode, through the real connection.
    void announce(bool automatic) { emit table.configController()->AutoModeSet(automatic); }

    GridTestMachine machine;
    PStateTableController& table;
    std::vector<std::string> boxes;
};

TEST_F(SornAutoMode, AutomaticModeMakesTheBoostedStateSelectableAndRaisesThePicker)
{
    config().child("syncRandom").setValue<bool>(true);
    for (CoreTransitioner* core : cores())
        transitionSettings(core).child("transitionOrder").setValue<std::string>("Random");
    table.onConfigChanged();
    SyncRandomPicker* picker = table.runSettings().randomPicker();
    ASSERT_NE(nullptr, picker);
    std::vector<int> standard;
    for (CoreTransitioner* core : cores()) {
        EXPECT_FALSE(core->isAutomatic());
        standard.push_back(core->selectableCount());
    }
    const int standardMaximum = picker->maximum();
    // Sorn has one boosted state, selectable only in automatic mode.
    EXPECT_EQ(standard.front(), standardMaximum);

    announce(true);
    for (size_t i = 0; i < cores().size(); ++i) {
        EXPECT_TRUE(cores()[i]->isAutomatic());
        EXPECT_EQ(standard[i] + 1, cores()[i]->selectableCount());
    }
    EXPECT_EQ(standardMaximum + 1, picker->maximum());

    // Back in standard mode the cores lose the boosted state; the picker never lowers.
    announce(false);
    for (size_t i = 0; i < cores().size(); ++i) {
        EXPECT_FALSE(cores()[i]->isAutomatic());
        EXPECT_EQ(standard[i], cores()[i]->selectableCount());
    }
    EXPECT_EQ(standardMaximum + 1, picker->maximum());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SornAutoMode, WithoutSharedRandomPicksOnlyTheCoresFollow)
{
    config().child("syncRandom").setValue<bool>(false);
    table.onConfigChanged();
    ASSERT_EQ(nullptr, table.runSettings().randomPicker());
    const int standard = cores().front()->selectableCount();
    announce(true);
    EXPECT_EQ(standard + 1, cores().front()->selectableCount());
    EXPECT_TRUE(boxes.empty());
}

// The cores of an automatic run force boost for Pb0 and throttle for P0 in D18F4x15C while the
// boost model rewrites BoostSrc in the same register. Each read-modify-write holds the node's
// register lock, so after the run BoostSrc is the model's last value and every core's force
// bits are those of the state it last went to.
TEST_F(SornAutoMode, ModelWritesDuringAnAutomaticRunLoseNoBit)
{
    CPUBoostSettingsSornPirk* boost = model();
    ASSERT_NE(nullptr, boost);
    boost->setAutomaticMode();
    ASSERT_TRUE(boost->writeNodeBoost());
    ASSERT_TRUE(boost->isAutomaticMode());
    announce(true);

    config().child("general").child("loggingEnabled").setValue<bool>(false);
    config().child("syncmode").setValue<std::string>("Unsynchronized");
    for (CoreTransitioner* core : cores()) {
        const std::vector<CorePState*>& pstates = core->pstateTable()->pstates;
        int boosted = -1, p0 = -1;
        for (size_t i = 0; i < pstates.size(); ++i) {
            if (pstates[i]->isBoosted())
                boosted = static_cast<int>(i);
            else if (pstates[i]->softwareIndex() == 0)
                p0 = static_cast<int>(i);
        }
        ASSERT_GE(boosted, 0);
        ASSERT_GE(p0, 0);
        transitionSettings(core).child("transitionOrder").setValue<std::string>("Custom");
        transitionSettings(core).child("customOrder").setValue<std::string>(std::to_string(boosted) + "," +
                                                                            std::to_string(p0));
        transitionSettings(core).child("delay").setValue<int>(0);
    }
    table.onConfigChanged();
    table.setMaxLoops(1000000); // counted loops, never reached, show the cores' progress

    table.onExecuteAll();
    ASSERT_TRUE(table.runControl().isRunning());
    unsigned int lastBoostSrc = 0;
    const int rounds = 20 * std::max(1, qEnvironmentVariableIntValue("VANTREL_STRESS_SCALE"));
    for (int round = 0; round < rounds; ++round) {
        lastBoostSrc = 1u + static_cast<unsigned int>(round % 3);
        boost->setBoostSrc(lastBoostSrc);
        EXPECT_TRUE(boost->writeNodeBoost());
        // Let every core go on between two model writes.
        std::vector<int> loops;
        for (CoreTransitioner* core : cores())
            loops.push_back(core->thread().loopCount());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (size_t i = 0; i < loops.size(); ++i) {
                    if (cores()[i]->thread().loopCount() <= loops[i])
                        return false;
                }
                return true;
            },
            WAIT_MS));
    }
    table.onStopAll();
    for (CoreTransitioner* core : cores())
        ASSERT_TRUE(core->thread().wait(WAIT_MS));

    const uint32_t value = machine.machine().peekNode(0, 4, D18F4x15C);
    EXPECT_EQ(lastBoostSrc, value & BOOSTSRC_MASK);
    for (CoreTransitioner* core : cores()) {
        const CPU* cpu = core->cpus()->front();
        SCOPED_TRACE("core " + std::to_string(cpu->coreId));
        CorePState* current = core->current();
        ASSERT_NE(nullptr, current);
        const bool boosted = current->isBoosted();
        EXPECT_EQ(boosted, ((value >> (FORCEBOOST_BASE + cpu->coreId)) & 1u) != 0);
        EXPECT_EQ(!boosted, ((value >> (FORCETHROTTLE_BASE + cpu->coreId)) & 1u) != 0);
    }
    EXPECT_TRUE(boxes.empty());
}

// Vesk has no automatic mode: an announcement is refused inside the slot.
TEST(VeskAutoMode, AnnouncementIsRefusedWithinTheSlot)
{
    GridTestMachine machine("vesk");
    std::vector<std::string> boxes;
    MessageBoxes::setHandler([&boxes](const MessageBoxes::Request& request) {
        boxes.push_back(request.text.toStdString());
        return MessageBoxes::defaultAnswer(request);
    });
    PStateTableController& table = machine.table();
    EXPECT_NO_THROW(emit table.configController()->AutoModeSet(true));
    for (CoreTransitioner* core : table.systemTransitioner()->coreTransitioners())
        EXPECT_FALSE(core->isAutomatic());
    MessageBoxes::setHandler(MessageBoxes::Handler());
}

} // namespace
