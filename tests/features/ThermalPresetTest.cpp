// The thermal views on the family presets, each picked through the registry by the machine's
// own family, as the system information window will pick them.

#include "app/FamilyFactory.h"
#include "features/HTC_Pirk.h"
#include "features/HTC_Sorn.h"
#include "features/STC.h"
#include "features/Temperature.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Machine.h"
#include "platform/sim/ThermalRegisters.h"
#include "tests/support/SimulatedPlatform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace {

using Param = std::pair<const PCI*, const Node*>;

// Reads and sets the thermal views on whole family presets, where the factory chooses the class
// from the machine's own family instead of being told it. Each preset's nodes are checked in turn:
// start values first, then a field write with both statuses raised, then the sensor selection and
// the HTC enable. Separate tests cover the local HTC limit, which lies above offset FF, and the
// device number of a second node.
constexpr int F3 = 3;
constexpr uint16_t D18F3x68 = 0x68;
constexpr uint16_t D18F3x138 = 0x138;

// A preset and whether its status bits are expected to clear when 1 is written; the test compares
// this with what the simulated register model says.
struct PresetCase
{
    const char* preset;
    bool statusWriteOneToClear;
};

// GoogleTest finds this by argument-dependent lookup and prints the preset's name; without it a
// failure would show the bytes of the struct.
void PrintTo(const PresetCase& c, std::ostream* os)
{
    *os << c.preset;
}

class ThermalPresets : public ::testing::TestWithParam<PresetCase>
{
};

// Wraps the factory's result in a unique_ptr, so the caller owns the view. The result may be null,
// so the main test checks all three views before it uses them.
template <class View>
std::unique_ptr<View> viewOf(SimulatedPlatform& platform, const Node* node)
{
    return std::unique_ptr<View>(FamilyFactory<View, Param>::createForSystem(
        platform.accessor(), Param(platform.accessor().pci(), node)));
}

TEST_P(ThermalPresets, EveryNodeReadsItsStartValuesAndKeepsItsStatuses)
{
    SimulatedPlatform platform(GetParam().preset);
    ASSERT_FALSE(platform.topology().nodes().empty());
    EXPECT_EQ(GetParam().statusWriteOneToClear,
              sim::ThermalRegisters::statusWriteOneToClear(platform.machine().profile()));
    for (const Node* node : platform.topology().nodes()) {
        std::unique_ptr<HTC> htc = viewOf<HTC>(platform, node);
        std::unique_ptr<STC> stc = viewOf<STC>(platform, node);
        std::unique_ptr<Temperature> temperature = viewOf<Temperature>(platform, node);
        ASSERT_TRUE(htc && stc && temperature);
        // F3x064 0F640000: HTC off, limit 102 degrees, hysteresis 7.5; F3x0A4: 45 degrees.
        EXPECT_FALSE(htc->isEnabled());
        // Both come from 0F640000: 64 in bits 22:16 is 100, and 52 + 100 / 2 = 102; F in bits
        // 27:24 is 15, and 15 / 2 = 7.5.
        EXPECT_DOUBLE_EQ(102.0, htc->temperatureLimit());
        EXPECT_DOUBLE_EQ(7.5, htc->hysteresis());
        EXPECT_DOUBLE_EQ(45.0, temperature->currentTemperature());
        // The register has to start at 0, because the value compared below is built from nothing
        // but the statuses and the new limit.
        EXPECT_EQ(0u, stc->rawRegister());

        sim::ThermalRegisters::raiseStatus(platform.machine(), node->id, true, true);
        // The limit goes to bits 30:28, so 2 becomes 20000000; with the statuses in bits 7 and 6
        // (C0) the register must end as 200000C0.
        stc->setPStateLimit(2);
        EXPECT_EQ(2, stc->pstateLimit());
        // Vesk and Taly keep the statuses out of the write; the others write them back.
        EXPECT_EQ(0x200000C0u, platform.machine().peekNode(node->id, F3, D18F3x68));

        temperature->currentTemperatureSelect(2);
        EXPECT_EQ(2u, temperature->currentTemperatureSelect());
        htc->setEnabled(true);
        EXPECT_TRUE(htc->isEnabled());
    }
}

TEST(ThermalPresets, LocalHtcLimitOfSornAndPirkThroughTheExtendedRoute)
{
    for (const char* preset : {"sorn", "pirk", "pirk2"}) {
        SimulatedPlatform platform(preset);
        const Node* node = platform.topology().nodes().front();
        // 3 in the top field, 3 << 28, is the limit expected back. Offset 138 is above FF, so the
        // read needs extended configuration access.
        platform.machine().pokeNode(node->id, F3, D18F3x138, 0x30000000);
        std::unique_ptr<HTC> htc = viewOf<HTC>(platform, node);
        // The getter is not part of the common HTC interface used here, so both concrete classes
        // are tried and the one that fits is asked.
        HTC_Sorn* sorn = dynamic_cast<HTC_Sorn*>(htc.get());
        HTC_Pirk* pirk = dynamic_cast<HTC_Pirk*>(htc.get());
        ASSERT_TRUE(sorn || pirk) << preset;
        EXPECT_EQ(3u, sorn ? sorn->lhtcPStateLimit() : pirk->lhtcPStateLimit()) << preset;
    }
}

INSTANTIATE_TEST_SUITE_P(Presets, ThermalPresets, ::testing::Values(
    PresetCase{"vesk", true},
    PresetCase{"vesk-2node", true},
    PresetCase{"sorn", false},
    PresetCase{"pirk", false},
    PresetCase{"pirk2", false},
    PresetCase{"cadi", false},
    PresetCase{"cadi-2node", false},
    PresetCase{"mure", false}),
    [](const ::testing::TestParamInfo<PresetCase>& info) {
        // The hyphen is not allowed in a GoogleTest name suffix, so "vesk-2node" becomes
        // "vesk_2node".
        std::string name = info.param.preset;
        for (char& c : name)
            if (c == '-')
                c = '_';
        return name;
    });

TEST(ThermalPresets, SecondCadiNodeIsDevice19)
{
    SimulatedPlatform platform("cadi-2node");
    ASSERT_EQ(2u, platform.topology().nodes().size());
    const Node* second = platform.topology().nodes().back();
    ASSERT_EQ(1, second->id);
    // The temperature code counts eighths of a degree: 800 / 8 = 100. It is set on node 1 only, so
    // a read of node 0 would also give the wrong temperature.
    sim::ThermalRegisters::setTemperatureCode(platform.machine(), 1, 800);
    // Drops the accesses made while the platform was set up, since those to node 0 would fail the
    // device check below.
    platform.machine().clearTrace();
    EXPECT_DOUBLE_EQ(100.0, viewOf<Temperature>(platform, second)->currentTemperature());
    // The loop would pass without checking anything if no northbridge access were traced, so at
    // least one has to be seen.
    bool reached = false;
    for (const sim::TraceEntry& e : platform.machine().trace())
        if (e.space == sim::Space::Pci && e.node >= 0) {
            EXPECT_EQ(0x19, e.device);
            reached = true;
        }
    EXPECT_TRUE(reached);
}

} // namespace
