// The thermal registers every family model shares (D18F3x64, D18F3x68, D18F3xA4).

#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"
#include "platform/sim/ThermalRegisters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sim::ThermalRegisters;

// Device number of node 0 in PCI accesses. The peekNode calls take the node number instead, so a
// write to device 0x18 is looked up again at node 0.
constexpr int NB = 0x18;
constexpr int F3 = 3;

struct FamilyCase
{
    const char* name;
    uint32_t signature;  // CPUID 1 EAX
    bool writeOneToClear;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FamilyCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FamilyCase& c, std::ostream* os)
{
    *os << c.name;
}

// Replaces only EAX of leaf 1 and keeps the rest of the preset, so a difference between two cases
// comes from the signature alone.
sim::Profile profileOf(uint32_t signature)
{
    sim::Profile profile = sim::Profile::preset("vesk");
    sim::CpuidLeaf leaf = profile.cpu(0)->cpuid[1];
    leaf.eax = signature;
    profile.setCpuid(1, leaf);
    return profile;
}

class ThermalRegisterFamilies : public ::testing::TestWithParam<FamilyCase>
{
};

TEST_P(ThermalRegisterFamilies, StatusBitsOfTheSoftwareControl)
{
    sim::ScopedMachine m(profileOf(GetParam().signature));
    EXPECT_EQ(GetParam().writeOneToClear, ThermalRegisters::statusWriteOneToClear(m->profile()));
    // Raises both statuses, bits 6 and 7 (0xC0), from the processor's side; where they clear on 1,
    // a register write could not set them.
    ThermalRegisters::raiseStatus(*m, 0, true, true);
    const bool w1c = GetParam().writeOneToClear;
    // Writing 0 leaves both statuses where they clear on 1, and stores 0 where they are plain;
    // the field goes through either way.
    ASSERT_TRUE(m->writePci(0, NB, F3, 0x68, 4, 0x00640000));
    EXPECT_EQ(w1c ? 0x006400C0u : 0x00640000u, m->peekNode(0, F3, 0x68));
    // Writing 1 to the low status clears it, or stores it.
    ASSERT_TRUE(m->writePci(0, NB, F3, 0x68, 4, 0x00640080));
    EXPECT_EQ(w1c ? 0x00640040u : 0x00640080u, m->peekNode(0, F3, 0x68));
}

// Software writes must not change what the processor reports. In F3x64 that is bit 4: writing 0x01
// reads back as 0x11, and writing all ones but bit 4 leaves it set.
TEST_P(ThermalRegisterFamilies, ActiveBitAndReportedTemperatureAreTheProcessors)
{
    sim::ScopedMachine m(profileOf(GetParam().signature));
    ThermalRegisters::setHtcActive(*m, 0, true);
    ASSERT_TRUE(m->writePci(0, NB, F3, 0x64, 4, 0x00000001));
    EXPECT_EQ(0x00000011u, m->peekNode(0, F3, 0x64));
    ASSERT_TRUE(m->writePci(0, NB, F3, 0x64, 4, 0xFFFFFFEF));
    EXPECT_EQ(0xFFFFFFFFu, m->peekNode(0, F3, 0x64));

    ThermalRegisters::setTemperatureCode(*m, 0, 800);
    ThermalRegisters::setRangeFlag(*m, 0, true);
    ASSERT_TRUE(m->writePci(0, NB, F3, 0xA4, 4, 0x00030000));
    // Only bits 16 and 17 take the write. Code 800 from bit 21 up and the flag in bit 19 stay,
    // giving 0x640B0000; the next write clears just those two bits, giving 0x64080000, though it
    // has ones everywhere else.
    EXPECT_EQ(800u << 21 | 1u << 19 | 3u << 16, m->peekNode(0, F3, 0xA4));
    ASSERT_TRUE(m->writePci(0, NB, F3, 0xA4, 4, 0xFFFCFFFF));
    EXPECT_EQ(800u << 21 | 1u << 19, m->peekNode(0, F3, 0xA4));
}

// The names become part of the test names, so they must be unique and alphanumeric. Families 0x10
// and 0x11 clear on 1; the pairs 0x005 and 0x006 differ in extended model only.
INSTANTIATE_TEST_SUITE_P(Families, ThermalRegisterFamilies, ::testing::Values(
    FamilyCase{"Vesk", 0x00100FA0, true},
    FamilyCase{"Taly", 0x00200F31, true},
    FamilyCase{"Sorn", 0x00300F10, false},
    FamilyCase{"Pirk", 0x00500F10, false},
    FamilyCase{"Pirk2", 0x00510F00, false},
    FamilyCase{"Cadi", 0x00600F12, false},
    FamilyCase{"Mure", 0x00610F01, false}),
    [](const ::testing::TestParamInfo<FamilyCase>& info) { return std::string(info.param.name); });

TEST(ThermalRegisters, VeskPresetStartValues)
{
    sim::ScopedMachine m("vesk");
    EXPECT_EQ(0x0F640000u, m->peekNode(0, F3, 0x64));
    EXPECT_EQ(0x00000000u, m->peekNode(0, F3, 0x68));
    EXPECT_EQ(0x2D000000u, m->peekNode(0, F3, 0xA4));
}

TEST(ThermalRegisters, PerNodeTemperatureOnTheSecondNode)
{
    sim::ScopedMachine m("vesk-2node");
    // 0x7FF is the largest code of the 11-bit field and fills bits 21 to 31, hence 0xFFE00000.
    // Node 0 must keep its start value.
    ThermalRegisters::setTemperatureCode(*m, 1, 0x7FF);
    EXPECT_EQ(0xFFE00000u, m->peekNode(1, F3, 0xA4));
    EXPECT_EQ(0x2D000000u, m->peekNode(0, F3, 0xA4));
}

TEST(ThermalRegisters, AnAbsentRegisterStaysAbsent)
{
    sim::Profile profile = sim::Profile::preset("vesk");
    // Removed before the machine is built. The failed write must not create the register, which
    // peekPci confirms by returning false.
    profile.removeNodePci(F3, 0x68);
    sim::ScopedMachine m(profile);
    EXPECT_FALSE(m->writePci(0, NB, F3, 0x68, 4, 0xC0));
    uint32_t value = 0;
    EXPECT_FALSE(m->peekPci(0, NB, F3, 0x68, value));
}

} // namespace
