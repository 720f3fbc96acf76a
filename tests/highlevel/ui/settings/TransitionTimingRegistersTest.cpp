// The transition timing register fields of the four families on the simulated machine.

#include "highlevel/ui/settings/TransitionTimingRegistersPirk.h"
#include "highlevel/ui/settings/TransitionTimingRegistersSorn.h"
#include "highlevel/ui/settings/TransitionTimingRegistersTaly.h"
#include "highlevel/ui/settings/TransitionTimingRegistersVesk.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "tests/highlevel/ui/settings/TransitionPageMachine.h"
#include "tests/support/SimulatedPlatform.h"

#include <gtest/gtest.h>

#include <functional>

using namespace transitionpages;

namespace {

constexpr uint16_t F3xA0 = 0xA0;
constexpr uint16_t F3xD8 = 0xD8;
constexpr uint16_t F3xDC = 0xDC;
constexpr uint32_t SLAM_BIT = 1u << 29;

// A row pairs one setter with the whole register it must leave behind, so a setter that disturbs a
// neighbouring field fails just as one that stores a wrong value does.
struct FieldCase
{
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    const char* preset;
    uint16_t offset;
    std::function<bool(SystemAccessor*, const Node*)> set;
    uint32_t expected; // register after the write, from the preset value with D8[29] set
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name on a failure
// instead of the raw bytes of the struct.
void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each write starts from the preset's register with D18F3xD8[29] set, so the slam mode bit
// that belongs to another field must survive every D8 write.
const std::vector<FieldCase>& fieldCases()
{
    // Arguments wider than a field are cut to its low bits. setPllLockTime(9) stores 9 & 7 = 1 at
    // bit 11, setVsSlamTime(-1) turns the low bits from 6 to 7, Pirk's 12 becomes 4 in bits 6:4
    // (0x16 to 0x46), and setSlamTimeMode(6) stores 6 & 3 = 2 at bit 27, which is 0x10000000.
    static const std::vector<FieldCase> cases = {
        {"VeskPllLockTime9Writes1", "vesk", F3xA0,
         [](SystemAccessor* a, const Node* n) { return TransitionTimingRegistersVesk(a, n).setPllLockTime(9); },
         0x00000280u | (1u << 11)},
        {"VeskSlamVidMode", "vesk", F3xA0,
         [](SystemAccessor* a, const Node* n) { return TransitionTimingRegistersVesk(a, n).setSlamVidMode(true); },
         0x20000280u},
        {"VeskVsSlamTimeMinus1Writes7", "vesk", F3xD8,
         [](SystemAccessor* a, const Node* n) { return TransitionTimingRegistersVesk(a, n).setVsSlamTime(-1); },
         0x23000017u},
        {"VeskVsRampTimeKeepsSlamBit", "vesk", F3xD8,
         [](SystemAccessor* a, const Node* n) { return TransitionTimingRegistersVesk(a, n).setVsRampTime(5); },
         0x23000056u},
        {"VeskAltvidVSSlamTime", "vesk", F3xDC,
         [](SystemAccessor* a, const Node* n) { return TransitionTimingRegistersVesk(a, n).setAltvidVSSlamTime(5); },
         0xA0000400u},
        {"VeskSlamTimeMode", "vesk", F3xDC,
         [](SystemAccessor* a, const Node* n) { return TransitionTimingRegistersVesk(a, n).setSlamTimeMode(6); },
         0x10000400u},
        {"TalyAltVidSlamTime", "taly", F3xD8,
         [](SystemAccessor* a, const Node* n) { return TransitionTimingRegistersTaly(a, n).setAltVidSlamTime(7); },
         0x23000076u},
        {"TalyVsSlamTime", "taly", F3xD8,
         [](SystemAccessor* a, const Node* n) { return TransitionTimingRegistersTaly(a, n).setVsSlamTime(4); },
         0x23000014u},
        {"SornVsRampSlamTimeKeepsSlamBit", "sorn", F3xD8,
         [](SystemAccessor* a, const Node* n) { return TransitionTimingRegistersSorn(a, n).setVsRampSlamTime(4); },
         0x23000046u},
        {"SornSlamModeSelectClears", "sorn", F3xD8,
         [](SystemAccessor* a, const Node* n) { return TransitionTimingRegistersSorn(a, n).setSlamModeSelect(false); },
         0x03000016u},
        {"PirkVsRampSlamTime", "pirk", F3xD8,
         [](SystemAccessor* a, const Node* n) { return TransitionTimingRegistersPirk(a, n).setVsRampSlamTime(12); },
         0x23000046u},
    };
    return cases;
}

class TimingFieldWrite : public ::testing::TestWithParam<FieldCase>
{
};

TEST_P(TimingFieldWrite, WritesOnlyTheFieldsLowBits)
{
    const FieldCase& c = GetParam();
    sim::Profile profile = sim::Profile::preset(c.preset);
    // Must go into the profile before the platform is built from it. Rows aimed at A0 or DC get it
    // too, but it has no part in their result, as the register compared is the one at c.offset.
    profile.setNodePciAll(3, F3xD8, 0x23000016u);
    SimulatedPlatform platform(profile);
    ASSERT_TRUE(c.set(&platform.accessor(), platform.topology().nodes().front()));
    EXPECT_EQ(nodeRegister(platform.machine(), 0, 3, c.offset), c.expected) << std::hex;
}

// A setter merges its field into the value it has just read. When that read fails there is nothing
// to merge into, so it has to return false and leave the register alone rather than write zeros
// over the other fields.
TEST_P(TimingFieldWrite, AFailedReadWritesNothing)
{
    const FieldCase& c = GetParam();
    SimulatedPlatform platform(c.preset);
    platform.machine().addFault(sim::Fault::pci(0, 3, c.offset, sim::Access::Read));
    // Drops what building the platform recorded, so a write found below can come only from the
    // setter.
    platform.machine().clearTrace();
    EXPECT_FALSE(c.set(&platform.accessor(), platform.topology().nodes().front()));
    EXPECT_TRUE(nbWrites(platform.machine()).empty());
}

// The lambda turns the row's name into the suffix, giving
// TimingFieldWrite.AFailedReadWritesNothing/VeskSlamVidMode under the Families prefix instead of a
// bare index.
INSTANTIATE_TEST_SUITE_P(Families, TimingFieldWrite, ::testing::ValuesIn(fieldCases()),
                         [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST(TransitionTimingRegisters, GettersReadTheirFields)
{
    sim::Profile profile = sim::Profile::preset("vesk");
    // Bit 29 is set for slamVidMode(), and bits 13:11 hold 110b, the 6 expected of pllLockTime().
    profile.setNodePciAll(3, F3xA0, 0x20003280u);
    // The top three bits are 101b = 5, and the two below them, 28:27, are 11b = 3.
    profile.setNodePciAll(3, F3xDC, 0xB8000400u);
    SimulatedPlatform platform(profile);
    TransitionTimingRegistersVesk vesk(&platform.accessor(), platform.topology().nodes().front());
    EXPECT_EQ(vesk.slamVidMode(), 1u);
    EXPECT_EQ(vesk.pllLockTime(), 6u);
    // D8 is not edited above, so these two fields show what the preset brings.
    EXPECT_EQ(vesk.vsRampTime(), 1u);
    EXPECT_EQ(vesk.vsSlamTime(), 6u);
    EXPECT_EQ(vesk.altvidVSSlamTime(), 5u);
    EXPECT_EQ(vesk.slamTimeMode(), 3u);
}

// A getter returns only the field, so a failed read looks to its caller like a field that holds 0.
TEST(TransitionTimingRegisters, AFailedReadGivesZero)
{
    SimulatedPlatform platform("sorn");
    platform.machine().addFault(sim::Fault::pci(0, 3, F3xD8, sim::Access::Read));
    TransitionTimingRegistersSorn sorn(&platform.accessor(), platform.topology().nodes().front());
    EXPECT_EQ(sorn.vsRampSlamTime(), 0u);
}

TEST(TransitionTimingRegisters, NodeOneAddressesDevice19h)
{
    SimulatedPlatform platform("vesk-2node");
    const Node* node1 = platform.topology().nodes().at(1);
    ASSERT_EQ(node1->id, 1);
    TransitionTimingRegistersVesk vesk(&platform.accessor(), node1);
    EXPECT_EQ(vesk.device(), 0x19);
    // Taly's class keeps the slam time in the same D8[2:0] as Vesk's. If the Vesk object addressed
    // node 0 by mistake, its 5 would replace this 3.
    TransitionTimingRegistersTaly(&platform.accessor(), platform.topology().nodes().at(0)).setVsSlamTime(3);
    vesk.setVsSlamTime(5);
    EXPECT_EQ(nodeRegister(platform.machine(), 0, 3, F3xD8) & 7u, 3u);
    EXPECT_EQ(nodeRegister(platform.machine(), 1, 3, F3xD8) & 7u, 5u);
}

// In the CPUID signature the low digit is the stepping and the next one the base model: 0x00100F62
// is model 6 stepping 2, one short of support, and 0x00100F63 has it. 0x00100FA3 has the stepping
// but model Ah is above the range, and 0x00100F33 has it but model 3 is below.
TEST(TransitionTimingRegisters, AltVidNeedsModel4To6FromStepping3)
{
    struct Case { uint32_t eax; bool supported; };
    for (const Case& c : {Case{0x00100F62u, false}, Case{0x00100F63u, true}, Case{0x00100FA0u, false},
                          Case{0x00100FA3u, false}, Case{0x00100F45u, true}, Case{0x00100F33u, false}}) {
        SimulatedPlatform platform(withSignature("vesk", c.eax));
        TransitionTimingRegistersVesk vesk(&platform.accessor(), platform.topology().nodes().front());
        EXPECT_EQ(vesk.isAltVidSupported(), c.supported) << std::hex << c.eax;
    }
}

} // namespace
