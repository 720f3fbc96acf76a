/*
 * Checks how one core P-state object is built from an MSR, a _PSS or XPSS entry, a fused register,
 * or nothing at all, and which errors refuse a bad source. A table-driven test packs register
 * values and compares the decoded fields, while the fixture tests change registers of a simulated
 * machine and build P-states straight afterwards. The order matters in both: a register has to
 * hold its value, and a trace has to be cleared, before the constructor under test runs. Copying,
 * equality and ordering of finished objects are covered at the end.
 */
#include "lowlevel/CPU.h"
#include "lowlevel/PSSEntry.h"
#include "lowlevel/SystemAccessor.h"
#include "lowlevel/XPSSEntry.h"
#include "pstates/CorePStateError.h"
#include "pstates/CorePStateVesk.h"
#include "tests/pstates/VeskTestSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr uint32_t MSR_C001_0064 = CorePStateVesk::MSR_C001_0064;

// Packs the fields into the layout of a P-state register without masking them, so a value that is
// too wide spills into the next field: a fid of 64 would read back as fid 0, did 1. The casts to
// 64 bits come before the shifts because shifting a narrower integer by 32 or more is undefined.
uint64_t pstateRegister(bool enabled, unsigned fid, unsigned did, unsigned vid, unsigned nbDid,
                        unsigned nbVid, unsigned iddValue = 0, unsigned iddDiv = 0)
{
    return (uint64_t(enabled) << 63) | (uint64_t(iddDiv) << 40) | (uint64_t(iddValue) << 32)
           | (uint64_t(nbVid) << 25) | (uint64_t(nbDid) << 22) | (uint64_t(vid) << 9)
           | (uint64_t(did) << 6) | fid;
}

// One register value with the NB FID setting it is read under, followed by what the decoded
// P-state must report.
struct DecodeCase
{
    const char* label;
    uint64_t msr;         // value of the P-state register
    int registerNumber;   // n of C001_0064+n
    uint32_t d18f3xd4;    // NB FID fields
    const char* name;
    int hardwareIndex;
    // Hardware index minus the number of boosted states. The simulated machine has one, so
    // register 0 gives -1 and register 4 gives 3.
    int softwareIndex;
    bool enabled;
    // In MHz, 100 * (fid + 16) / 2^did, rounded down: fid 63 with did 7 is 7900 / 128, so 61.
    uint32_t frequency;
    // 1.55 V minus 0.0125 V per VID step, with no clamping at zero: code 124 gives 0.0 and code
    // 127 gives -0.0375.
    double voltage;
    // In MHz, 200 * (NB fid + 4), halved when nbDid is 1. In 0x26 bit 5 enables the fid 6, giving
    // 2000; in 0x06 that bit is clear, so the 6 is ignored and 800 remains.
    uint32_t nbFrequency;
    double nbVoltage;
};

// GoogleTest finds this by its name and prints the label in failure messages, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.label;
}

// The five states of the vesk machine (one boosted state), then boundary codes.
const DecodeCase DECODE_CASES[] = {
    {"Pb0", VeskTestSystem::PB0, 0, 0x26, "Pb0", 0, -1, true, 3400, 1.4, 2000, 1.1625},
    {"P0", VeskTestSystem::P0, 1, 0x26, "P0", 1, 0, true, 2800, 1.35, 2000, 1.1625},
    {"P1", VeskTestSystem::P1, 2, 0x26, "P1", 2, 1, true, 2100, 1.225, 2000, 1.1625},
    {"P2", VeskTestSystem::P2, 3, 0x26, "P2", 3, 2, true, 1600, 1.125, 2000, 1.1625},
    {"P3", VeskTestSystem::P3, 4, 0x26, "P3", 4, 3, true, 800, 1.0, 2000, 1.1625},
    {"fid0did0", pstateRegister(true, 0, 0, 0, 0, 0), 1, 0x26, "P0", 1, 0, true, 1600, 1.55, 2000, 1.55},
    {"fid16did1", pstateRegister(true, 16, 1, 124, 1, 124), 1, 0x26, "P0", 1, 0, true, 1600, 0.0, 1000, 0.0},
    {"fid63did7", pstateRegister(true, 63, 7, 127, 0, 125), 2, 0x26, "P1", 2, 1, true, 61, -0.0375, 2000, -0.0125},
    {"nbFidDisabled", pstateRegister(true, 2, 0, 8, 0, 8), 3, 0x06, "P2", 3, 2, true, 1800, 1.45, 800, 1.45},
    {"nbFidMax", pstateRegister(true, 2, 0, 8, 0, 8), 3, 0x3F, "P2", 3, 2, true, 1800, 1.45, 7000, 1.45},
    {"disabled", pstateRegister(false, 5, 0, 26, 0, 31), 4, 0x26, "P3", 4, 3, false, 2100, 1.225, 2000, 1.1625},
};

class CorePStateVeskDecode : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(CorePStateVeskDecode, RegisterToPState)
{
    const DecodeCase& c = GetParam();
    sim::Profile profile = VeskTestSystem::veskProfile(1);
    // Both registers go into the profile before the system is built from it, so the constructor
    // below already reads the values of this case.
    profile.setMsr(MSR_C001_0064 + c.registerNumber, c.msr);
    profile.setNodePciAll(3, 0xD4, c.d18f3xd4);
    VeskTestSystem system(profile);

    // Disabled P-states are included, since the "disabled" row would otherwise throw instead of
    // being decoded.
    CorePStateVesk pstate(system.accessor(), system.cpu(0), MSR_C001_0064 + c.registerNumber, true);

    EXPECT_EQ(c.name, pstate.name());
    EXPECT_EQ(c.hardwareIndex, pstate.hardwareIndex());
    EXPECT_EQ(c.softwareIndex, pstate.softwareIndex());
    EXPECT_EQ(c.softwareIndex < 0, pstate.isBoosted());
    EXPECT_EQ(c.enabled, pstate.isEnabled());
    EXPECT_EQ(c.frequency, pstate.frequency());
    EXPECT_NEAR(c.voltage, pstate.voltage(), 1e-9);
    EXPECT_EQ(c.nbFrequency, pstate.nbFrequency());
    EXPECT_NEAR(c.nbVoltage, pstate.nbVoltage(), 1e-9);
    // An ASSERT, because front() on an empty list would be undefined behaviour.
    ASSERT_EQ(1u, pstate.cpus().size());
    EXPECT_EQ(system.cpu(0), pstate.cpus().front());
    EXPECT_EQ(system.cpu(0), pstate.cpu());
    // A P-state made from an MSR carries no firmware entry of either kind.
    EXPECT_EQ(nullptr, pstate.pssEntry());
    EXPECT_EQ(nullptr, pstate.xpssEntry());
}

// The label becomes part of the test name, so labels must be unique and contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Registers, CorePStateVeskDecode, ::testing::ValuesIn(DECODE_CASES),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) {
                             return std::string(info.param.label);
                         });

// GoogleTest creates a new fixture for every test, so registers poked and faults added in one test
// do not reach the next.
class CorePStateVeskTest : public ::testing::Test
{
protected:
    CorePStateVeskTest()
        : system(VeskTestSystem::veskProfile(2))
    {
    }

    const CPU* cpu0() { return system.cpu(0); }
    SystemAccessor& accessor() { return system.accessor(); }

    // Runs the constructor call and returns the text of its CorePStateError, or "no error" if it
    // succeeds. Any other exception type passes through and fails the test.
    static std::string errorOf(const std::function<void()>& build)
    {
        try {
            build();
        } catch (const CorePStateError& e) {
            return e.what();
        }
        return "no error";
    }

    // Builds an entry whose Control holds the value with its lowest byte first. The index is taken
    // modulo 8 so that the shift stays below 64; with size 16 the eight bytes are simply repeated.
    static XPSSEntry xpss(uint64_t control, size_t size = 8)
    {
        XPSSEntry entry;
        // The same for every entry, so a test that expects 2100 for P1 shows that the frequency
        // comes from the register and not from here.
        entry.CoreFrequency = 2800;
        for (size_t i = 0; i < size; ++i)
            entry.Control.push_back(static_cast<unsigned char>(control >> (8 * (i % 8))));
        entry.Status = entry.Control;
        entry.ControlMask.assign(size, 0xFF);
        entry.StatusMask.assign(size, 0xFF);
        return entry;
    }

    VeskTestSystem system;
};

TEST_F(CorePStateVeskTest, DisabledRegisterIsRefusedUnlessIncluded)
{
    // Clears only the enable bit 63; the other fields stay valid, which is why the included
    // P-state still reports 1600 below.
    system.machine().pokeMsr(0, MSR_C001_0064 + 3, VeskTestSystem::P2 & ~(1ull << 63));
    EXPECT_EQ("MSR address is referring to PState 3 , which is disabled.",
              errorOf([&] { CorePStateVesk(accessor(), cpu0(), MSR_C001_0064 + 3, false); }));

    CorePStateVesk included(accessor(), cpu0(), MSR_C001_0064 + 3, true);
    EXPECT_FALSE(included.isEnabled());
    EXPECT_EQ(1600u, included.frequency());
}

// Its zeros are no P-state, disabled P-states wanted or not.
TEST_F(CorePStateVeskTest, UnreadableRegisterMakesNoPState)
{
    system.machine().addFault(sim::Fault::msr(MSR_C001_0064 + 2, sim::Access::Read));
    for (bool includeDisabled : {false, true})
        EXPECT_EQ("PState register not readable",
                  errorOf([&] { CorePStateVesk(accessor(), cpu0(), MSR_C001_0064 + 2, includeDisabled); }));
}

TEST_F(CorePStateVeskTest, PssControlCountsFromP0AfterTheBoostedState)
{
    PSSEntry entry;
    // Control 0 means P0, which lies behind the one boosted state in C001_0065, hence hardware
    // index 1.
    entry.Control = 0;
    entry.Status = 0;
    CorePStateVesk p0(accessor(), cpu0(), entry, false);
    EXPECT_EQ("P0", p0.name());
    EXPECT_EQ(1, p0.hardwareIndex());
    EXPECT_EQ(0, p0.softwareIndex());
    EXPECT_EQ(2800u, p0.frequency());
    ASSERT_NE(nullptr, p0.pssEntry());
    EXPECT_EQ(entry, *p0.pssEntry());

    entry.Control = 3;
    CorePStateVesk p3(accessor(), cpu0(), entry, false);
    EXPECT_EQ("P3", p3.name());
    EXPECT_EQ(800u, p3.frequency());
}

TEST_F(CorePStateVeskTest, PssEntryOfADisabledRegister)
{
    system.machine().pokeMsr(0, MSR_C001_0064 + 2, VeskTestSystem::P1 & ~(1ull << 63));
    PSSEntry entry;
    // Control 1 plus one boosted state selects register 2, the one just disabled; the error text
    // names the Control value, not the register.
    entry.Control = 1;
    EXPECT_EQ("PSS is referencing PState 1 , which is Disabled.",
              errorOf([&] { CorePStateVesk(accessor(), cpu0(), entry, false); }));
}

// Control values pick the register; one beyond the P-state registers is malformed and
// must not reach C001_0069 or any other MSR.
TEST_F(CorePStateVeskTest, ControlOutsideThePStateRegistersIsMalformed)
{
    // Puts an enabled P-state where Control 4 would land (4 + 1 boosted = register 5), so that
    // only the range check can refuse it.
    system.machine().pokeMsr(0, MSR_C001_0064 + 5, VeskTestSystem::P0);
    // Drops the accesses made so far, so that the loop at the end sees only those of the
    // constructors under test.
    system.machine().clearTrace();
    // With 0xFFFFFFFF, adding the boosted state in 32 bits would wrap round to 0 and pick
    // C001_0064, so the check has to hold before any such sum.
    for (uint32_t control : {4u, 5u, 0xFFFFFFFFu}) {
        PSSEntry entry;
        entry.Control = control;
        EXPECT_EQ("PSS is referencing PState " + std::to_string(control) + " , which is out of range.",
                  errorOf([&] { CorePStateVesk(accessor(), cpu0(), entry, true); }));
    }
    EXPECT_EQ("XPSS is referencing PState 4 , which is out of range.",
              errorOf([&] { CorePStateVesk(accessor(), cpu0(), xpss(4), true); }));
    for (const sim::TraceEntry& access : system.machine().trace())
        EXPECT_FALSE(access.space == sim::Space::Msr && access.reg >= MSR_C001_0064 + 5)
            << std::hex << access.reg;
}

TEST_F(CorePStateVeskTest, XpssControlMustBeEightBytes)
{
    EXPECT_EQ("XPSS Control size incorrect (must be 64 bits)",
              errorOf([&] { CorePStateVesk(accessor(), cpu0(), xpss(1, 4), false); }));
    EXPECT_EQ("XPSS Control size incorrect (must be 64 bits)",
              errorOf([&] { CorePStateVesk(accessor(), cpu0(), xpss(1, 16), false); }));

    CorePStateVesk p1(accessor(), cpu0(), xpss(1), false);
    EXPECT_EQ("P1", p1.name());
    EXPECT_EQ(2, p1.hardwareIndex());
    EXPECT_EQ(2100u, p1.frequency());

    system.machine().pokeMsr(0, MSR_C001_0064 + 3, VeskTestSystem::P2 & ~(1ull << 63));
    EXPECT_EQ("XPSS is referencing PState 2 , which is Disabled.",
              errorOf([&] { CorePStateVesk(accessor(), cpu0(), xpss(2), false); }));
}

TEST_F(CorePStateVeskTest, CopyOwnsItsOwnXpssBuffers)
{
    std::unique_ptr<CorePStateVesk> original(new CorePStateVesk(accessor(), cpu0(), xpss(1), false));
    std::unique_ptr<CorePStateVesk> copy(original->clone());
    // The original goes first: if the copy shared its buffers, the comparisons below would read
    // freed memory.
    original.reset();
    ASSERT_NE(nullptr, copy->xpssEntry());
    EXPECT_EQ(xpss(1), *copy->xpssEntry());
    EXPECT_EQ("P1", copy->name());
    EXPECT_EQ(std::vector<const CPU*>{cpu0()}, copy->cpus());
}

TEST_F(CorePStateVeskTest, FusedRegistersWithTheirNbVid)
{
    // D18F4x1E0 + 4n: fid [5:0], did [8:6], vid [15:9], nbDid [16], enable [27];
    // D18F4x1F4 holds NB VID 34h in [6:0] (divisor 0) and 24h in [13:7] (divisor 1).
    system.machine().pokeNode(0, 4, 0x1F4, (0x24u << 7) | 0x34u);
    system.machine().pokeNode(0, 4, 0x1E8, (1u << 27) | (1u << 16) | (26u << 9) | 5u);
    // The uint16_t cast selects the constructor for D18F4 offsets rather than the one for 32-bit
    // MSR addresses. Offset 0x1E8 is 0x1E0 + 4 * 2, so the hardware index is 2.
    CorePStateVesk withDivisor(accessor(), cpu0(), uint16_t(0x1E8), false);
    EXPECT_EQ(2, withDivisor.hardwareIndex());
    EXPECT_EQ(1, withDivisor.softwareIndex());
    EXPECT_EQ(2100u, withDivisor.frequency());
    EXPECT_EQ(1, withDivisor.nbDid());
    EXPECT_EQ(0x24, withDivisor.nbVid());

    // With bit 16 clear the NB divisor is 0, so the NB VID comes from the low field, 34h.
    system.machine().pokeNode(0, 4, 0x1EC, (1u << 27) | (34u << 9));
    CorePStateVesk without(accessor(), cpu0(), uint16_t(0x1EC), false);
    EXPECT_EQ(0x34, without.nbVid());

    system.machine().pokeNode(0, 4, 0x1F0, 34u << 9);
    EXPECT_EQ("P-State Specification register is referring to disabled PState.",
              errorOf([&] { CorePStateVesk(accessor(), cpu0(), uint16_t(0x1F0), false); }));
}

TEST_F(CorePStateVeskTest, BlankHasZeroFieldsAndIndex255)
{
    // No register is given, so both indexes are 255 and the core fields are zero. The NB fid still
    // comes from the node: 200 * (6 + 4) = 2000.
    CorePStateVesk blank(accessor(), cpu0());
    EXPECT_EQ(255, blank.hardwareIndex());
    EXPECT_EQ(255, blank.softwareIndex());
    EXPECT_FALSE(blank.isEnabled());
    EXPECT_EQ(0, blank.fid());
    EXPECT_EQ(1, blank.nbFidEnabled());
    EXPECT_EQ(6, blank.nbFid());
    EXPECT_EQ(2000u, blank.nbFrequency());
}

TEST_F(CorePStateVeskTest, NoBoostedStateWithoutRevisionIndexFour)
{
    // Model 09h: revision index 3.
    sim::Profile profile = VeskTestSystem::veskProfile(1);
    profile.setCpuid(1, sim::CpuidLeaf{0x00100F90, 0x00040800, 0x00802009, 0x178BFBFF});
    VeskTestSystem model9(profile);
    // With no boosted states counted, C001_0064 itself is P0, and hardware and software index are
    // the same.
    CorePStateVesk first(model9.accessor(), model9.cpu(0), MSR_C001_0064, false);
    EXPECT_EQ("P0", first.name());
    EXPECT_EQ(0, first.softwareIndex());
    EXPECT_FALSE(first.isBoosted());
    EXPECT_EQ(0, CorePStateVesk::readBoostStateCount(model9.accessor()));
}

TEST_F(CorePStateVeskTest, BoostedCountComesFromNodeZeroBit2)
{
    EXPECT_EQ(1, CorePStateVesk::readBoostStateCount(accessor()));
    // Leaves bit 2 clear. The count changes at once, so it is read from the register on each call
    // and not remembered.
    system.machine().pokeNode(0, 4, 0x15C, 0x3);
    EXPECT_EQ(0, CorePStateVesk::readBoostStateCount(accessor()));
}

TEST_F(CorePStateVeskTest, EqualityAndOrder)
{
    CorePStateVesk p0(accessor(), cpu0(), MSR_C001_0064 + 1, false);
    CorePStateVesk p0Again(accessor(), cpu0(), MSR_C001_0064 + 1, false);
    CorePStateVesk p1(accessor(), cpu0(), MSR_C001_0064 + 2, false);
    CorePStateVesk otherCpu(accessor(), system.cpu(1), MSR_C001_0064 + 1, false);

    EXPECT_TRUE(p0 == p0Again);
    EXPECT_FALSE(p0 != p0Again);
    // A lower frequency sorts as smaller: P1 at 2100 comes before P0 at 2800.
    EXPECT_TRUE(p1 < p0);
    EXPECT_TRUE(p0 > p1);
    EXPECT_TRUE(p1 <= p0);
    EXPECT_TRUE(p0 >= p1);

    // Same codes on another CPU: neither equal nor ordered.
    EXPECT_FALSE(p0 == otherCpu);
    EXPECT_FALSE(p0 < otherCpu);
    EXPECT_FALSE(otherCpu < p0);

    // Equal frequency: the larger VID code (lower voltage) sorts first.
    CorePStateVesk lowVoltage(p0);
    lowVoltage.setVid(p0.vid() + 4);
    EXPECT_TRUE(lowVoltage < p0);
    EXPECT_FALSE(p0 < lowVoltage);
    EXPECT_FALSE(lowVoltage == p0);

    // Enable bit, indexes and NB fields are not compared.
    CorePStateVesk renamed(p0);
    renamed.setEnabled(false);
    renamed.setHardwareIndex(3);
    renamed.setNbVid(99);
    EXPECT_TRUE(renamed == p0);
}
} // namespace
