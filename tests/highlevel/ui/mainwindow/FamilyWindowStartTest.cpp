// Start and end of every family's window, one row per preset, as the entry point runs them:
// the window comes from the family registry, the command line's -high and -low put every core
// (every node on Brix) on the first and last P-state of its ordered set, and destroying the
// window writes back the registers saved at start-up and restores the power scheme.
// ctest runs every row in its own process, so each starts with fresh process-wide state.

#include "app/FamilyFactory.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/AppController.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "lowlevel/PowerSchemeManager.h"
#include "platform/sim/BrixModel.h"
#include "platform/sim/PStateModel.h"
#include "platform/win32/PowerPolicyStore.h"
#include "lowlevel/CPU.h"
#include "pstates/CorePState.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "transition/CoreTransitioner.h"
#include "transition/SystemTransitioner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
typedef FamilyFactory<AppController, std::pair<SystemAccessor*, PowerSchemeManager*>> WindowFactory;

const uint32_t MSR_C001_0071 = sim::PStateModel::MSR_C001_0071;
// The hardware number of the running P-state in the COF/VID status register, [18:16].
const unsigned CURRENT_PSTATE_SHIFT = 16;
const uint64_t CURRENT_PSTATE_MASK = 0x7;

// The power store with "Power saver" active, and a scheme that keeps the processor fixed.
std::string writeStore()
{
    win32::PowerPolicyState state = win32::defaultPowerPolicy();
    for (size_t i = 0; i < state.schemes.size(); ++i)
        if (state.schemes[i].maximum < 100)
            state.active = static_cast<int>(i);
    EXPECT_TRUE(win32::savePowerPolicy(state));
    return state.schemes[static_cast<size_t>(state.active)].name;
}

std::string activeScheme()
{
    const win32::PowerPolicyState state = win32::loadPowerPolicy();
    return state.active >= 0 ? state.schemes[static_cast<size_t>(state.active)].name : std::string();
}

class FamilyWindowStart : public ::testing::TestWithParam<const char*>
{
protected:
    FamilyWindowStart() : machine(QString::fromLatin1(GetParam()))
    {
        qputenv("VANTREL_POWER_STATE", dir.filePath("power.json").toUtf8());
        MessageBoxes::setHandler([this](const MessageBoxes::Request& request) {
            boxes << request.title + ": " + request.text;
            return MessageBoxes::defaultAnswer(request);
        });
    }

    ~FamilyWindowStart() override
    {
        window.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
        qunsetenv("VANTREL_POWER_STATE");
    }

    bool isBrix() const { return std::string(GetParam()) == "brix"; }
    sim::Machine& simulated() { return machine.machine(); }

    // What the simulated processor runs now: the current FID and VID of the FID/VID status
    // register on Brix, the hardware number of the COF/VID status register elsewhere.
    uint64_t runningState(int cpu)
    {
        if (isBrix()) {
            const uint64_t status = simulated().peekMsr(cpu, sim::BrixModel::MSR_C001_0042);
            return (status & sim::BrixModel::CURRENT_FID_MASK) |
                   ((status >> sim::BrixModel::CURRENT_VID_SHIFT) & sim::BrixModel::vidMask(simulated(), cpu)) << 8;
        }
        return (simulated().peekMsr(cpu, MSR_C001_0071) >> CURRENT_PSTATE_SHIFT) & CURRENT_PSTATE_MASK;
    }

    // The same for a P-state of the program's tables.
    uint64_t stateOf(const CorePState& pstate, int cpu)
    {
        if (isBrix())
            return pstate.fid() | static_cast<uint64_t>(pstate.vid()) << 8;
        (void)cpu;
        return static_cast<uint64_t>(pstate.hardwareIndex());
    }

    // Every core (node on Brix) runs the first (or last) P-state of its ordered set.
    void expectEveryCoreOn(bool first)
    {
        const std::vector<CoreTransitioner*>& cores =
            window->tableController()->systemTransitioner()->coreTransitioners();
        ASSERT_FALSE(cores.empty());
        for (CoreTransitioner* core : cores) {
            const CorePState* target = first ? core->first() : core->last();
            ASSERT_NE(target, nullptr);
            for (const CPU* cpu : *core->cpus()) {
                const int index = cpu->processorIndex;
                EXPECT_EQ(runningState(index), stateOf(*target, index))
                    << (first ? "-high" : "-low") << " CPU " << index << " " << target->name();
            }
        }
    }

    QTemporaryDir dir;
    GridTestMachine machine;
    std::unique_ptr<AppController> window;
    QStringList boxes;
};


TEST_P(FamilyWindowStart, HighAndLowPutEveryCoreOnTheEndsOfItsOrderedSet)
{
    const std::pair<SystemAccessor*, PowerSchemeManager*> param(&machine.accessor(), nullptr);
    window.reset(WindowFactory::createForSystem(machine.accessor(), param));
    ASSERT_NE(window, nullptr);
    window->startWith({"vantrel", "-high"});
    expectEveryCoreOn(true);
    window->startWith({"vantrel", "-low"});
    expectEveryCoreOn(false);
    window->startWith({"vantrel", "-high"});
    expectEveryCoreOn(true);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
}

// The P-state MSRs are among the registers every family but Brix saves at start-up; Brix
// saves none, so what changed under it stays.
TEST_P(FamilyWindowStart, TheEndWritesBackTheSavedRegistersAndRestoresThePowerScheme)
{
    const uint32_t probe = sim::PStateModel::MSR_C001_0064 + 1;
    const std::string saved = writeStore();
    const int cpus = simulated().cpuCount();
    std::vector<uint64_t> atStart;
    for (int cpu = 0; cpu < cpus; ++cpu)
        atStart.push_back(simulated().peekMsr(cpu, probe));

    std::unique_ptr<PowerSchemeManager> manager(PowerSchemeManager::create());
    const std::pair<SystemAccessor*, PowerSchemeManager*> param(&machine.accessor(), manager.get());
    window.reset(WindowFactory::createForSystem(machine.accessor(), param));
    ASSERT_NE(window, nullptr);
    EXPECT_NE(activeScheme(), saved);
    window->startWith({"vantrel", "-low"});

    const uint64_t changed = 0x0123456789ABCDEFull;
    for (int cpu = 0; cpu < cpus; ++cpu)
        simulated().pokeMsr(cpu, probe, changed);
    window.reset();
    EXPECT_EQ(activeScheme(), saved);
    for (int cpu = 0; cpu < cpus; ++cpu)
        EXPECT_EQ(simulated().peekMsr(cpu, probe), isBrix() ? changed : atStart[static_cast<size_t>(cpu)]) << "CPU " << cpu;
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Presets, FamilyWindowStart,
                         ::testing::Values("brix", "taly", "taly-fmax", "sorn", "pirk", "pirk2", "cadi", "cadi-2node",
                                           "mure", "vesk", "vesk-gfx"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });
} // namespace
