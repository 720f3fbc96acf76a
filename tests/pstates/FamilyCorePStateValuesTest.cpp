/*
 * Checks how the Sorn, Pirk, Cadi and Mure P-state classes turn register codes into names,
 * indices, frequencies, voltages and currents. Table rows pair simulated register contents with
 * expected answers: the parameterised test pokes the machine, builds the family's class from the
 * MSR and compares what it reports, then repeats part of the comparison on a clone while no
 * register may be accessed. Separate tests cover P-states built without a register and the rules
 * of equality and ordering. Setup has to precede construction, and a trace must be cleared just
 * before the step whose accesses are counted.
 */
#include "lowlevel/CPU.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateCadi.h"
#include "pstates/CorePStateMure.h"
#include "pstates/CorePStatePirk.h"
#include "pstates/CorePStateSorn.h"
#include "tests/pstates/FamilyPStateTestSupport.h"
#include "tests/pstates/VeskTestSystem.h"

#include <gtest/gtest.h>

#include <memory>

using namespace familytest;

namespace {

// Sorn and Pirk: enable [63], IddDiv [41:40], IddValue [39:32], VID [15:9], [8:4], [3:0].
uint64_t sornPirkRegister(unsigned high, unsigned low, unsigned vid, unsigned iddValue = 0, unsigned iddDiv = 0)
{
    // The enable bit is set in every value built here. Fields are widened to 64 bits before
    // shifting, because a shift by 32 or more on a 32-bit unsigned is undefined. Nothing is
    // masked, so an oversized code would spill into its neighbour. Example: (4, 2, 16) gives
    // 0x8000000000002042, that is 16 << 9 = 0x2000, 4 << 4 = 0x40 and 2.
    return (1ull << 63) | (uint64_t(iddDiv) << 40) | (uint64_t(iddValue) << 32) | (uint64_t(vid) << 9)
           | (uint64_t(high) << 4) | low;
}

// Cadi and Mure: FID [5:0], DID [8:6], VID from bit 9 (7 or 8 bits), nbPState [22].
uint64_t cadiRegister(unsigned fid, unsigned did, unsigned vid, unsigned iddValue = 0, unsigned iddDiv = 0)
{
    // The VID is not cut to 7 bits, so the same helper serves Mure, whose codes from 0x80 up reach
    // bit 16. nbPState stays 0. Example: (0x10, 1, 0) gives 0x8000000000000050, from 1 << 6 = 0x40
    // plus 0x10.
    return (1ull << 63) | (uint64_t(iddDiv) << 40) | (uint64_t(iddValue) << 32) | (uint64_t(vid) << 9)
           | (uint64_t(did) << 6) | fid;
}

// A configuration word poked into node 0 before the P-state is built. It replaces the preset's
// whole word, so a row has to supply all the bits its expectation depends on.
struct NodeValue
{
    int function;
    uint16_t offset;
    uint32_t value;
};

// Setup comes first (preset to node), then the expected answers. The table fills the fields by
// position, so a field that is added or moved needs the same change in each row.
struct ValueCase
{
    const char* label;
    const char* preset;
    int registerNumber;   // n of C001_0064+n; the register keeps the preset's value when 0
    // Zero means "do not poke", so a row cannot ask for an all-zero register.
    uint64_t value;
    std::vector<NodeValue> node;
    const char* name;
    int hardwareIndex;
    // The hardware index less the number of boosted P-states, hence negative for a boosted one.
    // With Sorn's single boost, register 4 is P3 and register 0 is -1; with Cadi's two, register 0
    // is -2.
    int softwareIndex;
    // Whole MHz, rounded down: Sorn's 1600 / 1.5 is expected as 1066, and Cadi's 1600 / 128 as 12.
    uint32_t frequency;
    double voltage;
    uint32_t nbFrequency;
    double nbVoltage;
    // IddValue divided by 10 to the power of IddDiv: 250 with divider 2 is 2.5 A. Divider 3 is
    // expected to give 0. Rows that leave out both helper arguments expect 0 as well.
    double amps;
};

// GoogleTest finds this overload through the argument's namespace and prints the label in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.label;
}

// Pirk's main PLL runs at 3200 MHz; Sorn's at 2400 MHz (NB 800 MHz at 1.20 V from D18F3xDC).
const NodeValue SORN_PLL_OFF{F3, 0xD4, 0x08};
// Sorn's core clock is 100 * (code + 16) / divisor, with 32 in place of 16 in the offset row: 100
// * (4 + 32) / 2 = 1800. Its NB clock divides four times the main PLL: with the PLL back at 1600
// MHz, code 8 gives 800 and code 63 gives 101, while 7 and 64 lie out of range and give 0. Pirk
// divides its main PLL: MSD 25 with LSD 3 is 3200 / 26.75 = 119, and code pairs without a divisor
// leave 3200. Sorn and Pirk voltages are 1.55 V less 12.5 mV per VID step, so VID 16 is 1.35 V.
const ValueCase VALUE_CASES[] = {
    // Sorn
    {"sornPb0", "sorn", 0, 0, {}, "Pb0", 0, -1, 3000, 1.375, 800, 1.2, 40.0},
    {"sornP3", "sorn", 4, 0, {}, "P3", 4, 3, 800, 0.95, 800, 1.2, 40.0},
    {"sornDid8", "sorn", 1, sornPirkRegister(0, 8, 16), {}, "P0", 1, 0, 100, 1.35, 800, 1.2, 0},
    {"sornDid14", "sorn", 1, sornPirkRegister(0, 14, 16), {}, "P0", 1, 0, 100, 1.35, 800, 1.2, 0},
    {"sornDid9", "sorn", 1, sornPirkRegister(4, 9, 16), {}, "P0", 1, 0, 0, 1.35, 800, 1.2, 0},
    {"sornDid13", "sorn", 1, sornPirkRegister(4, 13, 16), {}, "P0", 1, 0, 0, 1.35, 800, 1.2, 0},
    {"sornDid15", "sorn", 1, sornPirkRegister(4, 15, 16), {}, "P0", 1, 0, 0, 1.35, 800, 1.2, 0},
    {"sornDid1", "sorn", 1, sornPirkRegister(0, 1, 0), {}, "P0", 1, 0, 1066, 1.55, 800, 1.2, 0},
    {"sornVid123", "sorn", 1, sornPirkRegister(0, 0, 123), {}, "P0", 1, 0, 1600, 0.0125, 800, 1.2, 0},
    {"sornVid124", "sorn", 1, sornPirkRegister(0, 0, 124), {}, "P0", 1, 0, 1600, 0.0, 800, 1.2, 0},
    {"sornVid127", "sorn", 1, sornPirkRegister(0, 0, 127), {}, "P0", 1, 0, 1600, 0.0, 800, 1.2, 0},
    {"sornFidOffset32", "sorn", 1, sornPirkRegister(4, 2, 16), {{F4, 0x15C, 0x40000007}},
     "P0", 1, 0, 1800, 1.35, 800, 1.2, 0},
    {"sornNbCode8", "sorn", 1, 0, {SORN_PLL_OFF, {F3, 0xDC, 0x0081C400}}, "P0", 1, 0, 2900, 1.35, 800, 1.2, 40.0},
    {"sornNbCode63", "sorn", 1, 0, {SORN_PLL_OFF, {F3, 0xDC, 0x03F1C400}}, "P0", 1, 0, 2900, 1.35, 101, 1.2, 40.0},
    {"sornNbCode7", "sorn", 1, 0, {{F3, 0xDC, 0x0071C400}}, "P0", 1, 0, 2900, 1.35, 0, 1.2, 40.0},
    {"sornNbCode64", "sorn", 1, 0, {{F3, 0xDC, 0x0401C400}}, "P0", 1, 0, 2900, 1.35, 0, 1.2, 40.0},
    {"sornNbFromF6x90", "sorn", 1, 0, {{F6, 0x98, 0x4}, {F3, 0xDC, 0}}, "P0", 1, 0, 2900, 1.35, 600, 1.1, 40.0},
    {"sornAmpsDiv2", "sorn", 1, sornPirkRegister(13, 0, 16, 250, 2), {}, "P0", 1, 0, 2900, 1.35, 800, 1.2, 2.5},
    {"sornAmpsDiv3", "sorn", 1, sornPirkRegister(13, 0, 16, 250, 3), {}, "P0", 1, 0, 2900, 1.35, 800, 1.2, 0.0},
    // Pirk: divisors of DIDMSD 26-31 with DIDLSD 0, DIDLSD 1 and 4
    {"pirkP1", "pirk", 1, 0, {}, "P1", 1, 1, 1280, 1.1, 1600, 0.95, 1.6},
    {"pirkMsd0", "pirk", 0, sornPirkRegister(0, 0, 28), {}, "P0", 0, 0, 3200, 1.2, 1600, 0.95, 0},
    {"pirkLsd1", "pirk", 0, sornPirkRegister(0, 1, 28), {}, "P0", 0, 0, 2560, 1.2, 1600, 0.95, 0},
    {"pirkLsd4", "pirk", 0, sornPirkRegister(1, 4, 28), {}, "P0", 0, 0, 3200, 1.2, 1600, 0.95, 0},
    {"pirkMsd25Lsd3", "pirk", 0, sornPirkRegister(25, 3, 28), {}, "P0", 0, 0, 119, 1.2, 1600, 0.95, 0},
    {"pirkMsd26", "pirk", 0, sornPirkRegister(26, 0, 28), {}, "P0", 0, 0, 100, 1.2, 1600, 0.95, 0},
    {"pirkMsd27", "pirk", 0, sornPirkRegister(27, 0, 28), {}, "P0", 0, 0, 50, 1.2, 1600, 0.95, 0},
    {"pirkMsd28", "pirk", 0, sornPirkRegister(28, 0, 28), {}, "P0", 0, 0, 3200, 1.2, 1600, 0.95, 0},
    {"pirkMsd29", "pirk", 0, sornPirkRegister(29, 0, 28), {}, "P0", 0, 0, 25, 1.2, 1600, 0.95, 0},
    {"pirkMsd30", "pirk", 0, sornPirkRegister(30, 0, 28), {}, "P0", 0, 0, 6, 1.2, 1600, 0.95, 0},
    {"pirkMsd31", "pirk", 0, sornPirkRegister(31, 0, 28), {}, "P0", 0, 0, 3200, 1.2, 1600, 0.95, 0},
    {"pirkMsd26Lsd1", "pirk", 0, sornPirkRegister(26, 1, 28), {}, "P0", 0, 0, 3200, 1.2, 1600, 0.95, 0},
    {"pirkPllOff", "pirk", 0, sornPirkRegister(1, 0, 28), {{F3, 0xD4, 0x10}}, "P0", 0, 0, 800, 1.2, 800, 0.95, 0},
    {"pirkNbCode64", "pirk", 0, 0, {{F3, 0xDC, 0x04030200}}, "P0", 0, 0, 1600, 1.2, 0, 0.95, 1.6},
    // Pb0 against P0: D18F4x15C[4:2] = 2 boosts C001_0064 on Pirk, never on Pirk2
    {"pirkBoosted", "pirk", 0, 0, {{F4, 0x15C, 0x8}}, "Pb0", 0, -2, 1600, 1.2, 1600, 0.95, 1.6},
    {"pirk2NotBoosted", "pirk2", 0, 0, {{F4, 0x15C, 0x8}}, "P0", 0, 0, 1600, 1.2, 1600, 0.95, 1.6},
    // Cadi: no NB values, VID in 12.5 mV steps down to -0.0375 V
    {"cadiPb0", "cadi", 0, 0, {}, "Pb0", 0, -2, 4200, 1.45, 0, 0.0, 9.0},
    {"cadiP4", "cadi", 6, 0, {}, "P4", 6, 4, 1400, 1.05, 0, 0.0, 9.0},
    {"cadiVid7F", "cadi", 2, cadiRegister(0, 0, 0x7F), {}, "P0", 2, 0, 1600, -0.0375, 0, 0.0, 0},
    {"cadiFid10Did1", "cadi", 2, cadiRegister(0x10, 1, 0), {}, "P0", 2, 0, 1600, 1.55, 0, 0.0, 0},
    {"cadiFid0Did7", "cadi", 2, cadiRegister(0, 7, 0), {}, "P0", 2, 0, 12, 1.55, 0, 0.0, 0},
    {"cadiAmpsDiv2", "cadi", 2, cadiRegister(20, 0, 16, 250, 2), {}, "P0", 2, 0, 3600, 1.35, 0, 0.0, 2.5},
    // Mure: 8-bit VID in 6.25 mV steps, off from F8h
    {"murePb1", "mure", 1, 0, {}, "Pb1", 1, -1, 4000, 1.375, 0, 0.0, 6.4},
    {"mureP5", "mure", 7, 0, {}, "P5", 7, 5, 1400, 0.725, 0, 0.0, 6.4},
    {"mureVid0", "mure", 2, cadiRegister(22, 0, 0), {}, "P0", 2, 0, 3800, 1.55, 0, 0.0, 0},
    {"mureVid40", "mure", 2, cadiRegister(22, 0, 0x40), {}, "P0", 2, 0, 3800, 1.15, 0, 0.0, 0},
    {"mureVidF7", "mure", 2, cadiRegister(22, 0, 0xF7), {}, "P0", 2, 0, 3800, 0.00625, 0, 0.0, 0},
    {"mureVidF8", "mure", 2, cadiRegister(22, 0, 0xF8), {}, "P0", 2, 0, 3800, 0.0, 0, 0.0, 0},
    {"mureVidFF", "mure", 2, cadiRegister(22, 0, 0xFF), {}, "P0", 2, 0, 3800, 0.0, 0, 0.0, 0},
};

// pirk and pirk2 share a class, so any difference between them has to come from the simulated
// machine. An unlisted preset name falls through to Mure. The final true also accepts a register
// whose enable bit is clear.
std::unique_ptr<CorePState> fromMsr(const std::string& preset, VeskTestSystem& system, uint32_t msr)
{
    const SystemAccessor& accessor = system.accessor();
    const CPU* cpu = system.cpu(0);
    if (preset == "sorn")
        return std::unique_ptr<CorePState>(new CorePStateSorn(accessor, cpu, msr, true));
    if (preset == "pirk" || preset == "pirk2")
        return std::unique_ptr<CorePState>(new CorePStatePirk(accessor, cpu, msr, true));
    if (preset == "cadi")
        return std::unique_ptr<CorePState>(new CorePStateCadi(accessor, cpu, msr, true));
    return std::unique_ptr<CorePState>(new CorePStateMure(accessor, cpu, msr, true));
}

// Current is not asked through CorePState, so the family base has to be found first. The pointer
// cast yields null for a Cadi or Mure object; the reference cast then covers both, as Mure derives
// from Cadi, and throws std::bad_cast for an unrelated class.
double ampsOf(const CorePState& pstate)
{
    if (const CorePStateSornPirk* sornPirk = dynamic_cast<const CorePStateSornPirk*>(&pstate))
        return sornPirk->currentAmps();
    return dynamic_cast<const CorePStateCadi&>(pstate).currentAmps();
}

class FamilyCorePStateValues : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(FamilyCorePStateValues, RegisterToPState)
{
    const ValueCase& c = GetParam();
    VeskTestSystem system(sim::Profile::preset(c.preset));
    // The pokes come before construction because the finished P-state is expected to answer from
    // what it already holds, without another register access.
    if (c.value)
        system.machine().pokeMsr(0, MSR_C001_0064 + c.registerNumber, c.value);
    for (const NodeValue& v : c.node)
        system.machine().pokeNode(0, v.function, v.offset, v.value);

    std::unique_ptr<CorePState> pstate = fromMsr(c.preset, system, MSR_C001_0064 + c.registerNumber);

    EXPECT_EQ(c.name, pstate->name());
    EXPECT_EQ(c.hardwareIndex, pstate->hardwareIndex());
    EXPECT_EQ(c.softwareIndex, pstate->softwareIndex());
    // Boosted must agree with the sign of the software index, so the rows need no separate flag
    // for it.
    EXPECT_EQ(c.softwareIndex < 0, pstate->isBoosted());
    EXPECT_TRUE(pstate->isEnabled());
    EXPECT_EQ(c.frequency, pstate->frequency());
    // Voltages are multiples of decimal steps that a double cannot hold exactly. The tolerance is
    // far below the smallest step of 6.25 mV, so a VID that is off by one still fails.
    EXPECT_NEAR(c.voltage, pstate->voltage(), 1e-9);
    EXPECT_EQ(c.nbFrequency, pstate->nbFrequency());
    EXPECT_NEAR(c.nbVoltage, pstate->nbVoltage(), 1e-9);
    EXPECT_NEAR(c.amps, ampsOf(*pstate), 1e-9);
    EXPECT_EQ(system.cpu(0), pstate->cpu());
    ASSERT_EQ(1u, pstate->cpus().size());

    // A copy answers alike without reading anything.
    system.machine().clearTrace();
    // Cloning through the base pointer has to keep the family's own type, or the frequency and the
    // comparison below would differ. The final count covers the clone, the comparison and the
    // getters called on both objects.
    std::unique_ptr<CorePState> copy(pstate->clone());
    EXPECT_EQ(pstate->frequency(), copy->frequency());
    EXPECT_EQ(pstate->nbFrequency(), copy->nbFrequency());
    EXPECT_EQ(pstate->name(), copy->name());
    EXPECT_TRUE(*copy == *pstate);
    EXPECT_EQ(0, registerAccesses(system.machine()));
}

// GoogleTest uses the label as the test name's suffix, so labels must be unique and hold letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Registers, FamilyCorePStateValues, ::testing::ValuesIn(VALUE_CASES),
                         [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.label); });

TEST(FamilyCorePStateBlank, BlanksAreP255WithTheirNodeValues)
{
    {
        VeskTestSystem system(sim::Profile::preset("sorn"));
        // No register is given, so the codes are zero and the index is 255. Code 0 still decodes:
        // 100 * (0 + 16) = 1600 MHz, and VID 0 is 1.55 V.
        CorePStateSorn blank(system.accessor(), system.cpu(0));
        EXPECT_EQ("P255", blank.name());
        EXPECT_FALSE(blank.isBoosted());
        EXPECT_FALSE(blank.isEnabled());
        EXPECT_EQ(1600u, blank.frequency());
        EXPECT_DOUBLE_EQ(1.55, blank.voltage());
        EXPECT_EQ(800u, blank.nbFrequency());  // the node's NB values are read
        system.machine().pokeNode(0, F4, 0x15C, 0x40000007);
        // A new object is needed to see the changed node word. With the offset of 32, the same
        // zero code gives 100 * (0 + 32) = 3200 MHz.
        CorePStateSorn offset32(system.accessor(), system.cpu(0));
        EXPECT_EQ(3200u, offset32.frequency());
    }
    {
        VeskTestSystem system(sim::Profile::preset("pirk"));
        CorePStatePirk blank(system.accessor(), system.cpu(0));
        EXPECT_EQ("P255", blank.name());
        EXPECT_EQ(0, blank.fid());
        EXPECT_DOUBLE_EQ(1.55, blank.voltage());
        EXPECT_EQ(3200u, blank.frequency());  // the node's main PLL, undivided
        EXPECT_TRUE(blank.boostSupported());
        // With this word at zero the main PLL counts as 1600 MHz, and the new blank follows it.
        system.machine().pokeNode(0, F3, 0xD4, 0);
        EXPECT_EQ(1600u, CorePStatePirk(system.accessor(), system.cpu(0)).frequency());
    }
    for (const char* preset : {"cadi", "mure"}) {
        SCOPED_TRACE(preset);
        VeskTestSystem system(sim::Profile::preset(preset));
        // Cleared before construction so that the zero count below proves the constructor itself
        // reads nothing, unlike the Sorn blank, which fetches NB values.
        system.machine().clearTrace();
        // A Mure object fits the CorePStateCadi pointer because it derives from it, so one set of
        // checks serves both classes.
        std::unique_ptr<CorePStateCadi> blank(std::string(preset) == "cadi"
                                                  ? new CorePStateCadi(system.accessor(), system.cpu(0))
                                                  : new CorePStateMure(system.accessor(), system.cpu(0)));
        EXPECT_EQ(0, registerAccesses(system.machine()));
        EXPECT_EQ("P255", blank->name());
        EXPECT_EQ(1600u, blank->frequency());
        EXPECT_DOUBLE_EQ(1.55, blank->voltage());
        // Without a register read, the boosted count stays at 0, although the cadi and mure
        // presets have two boosted P-states.
        EXPECT_EQ(0, blank->boostStateCount());
    }
}

TEST(FamilyCorePStateBlank, Pirk2TakesNoBoostedStates)
{
    // The same constructor on the pirk preset answers true, so the class has to tell the two
    // processors apart by the CPU it is given.
    VeskTestSystem system(sim::Profile::preset("pirk2"));
    EXPECT_FALSE(CorePStatePirk(system.accessor(), system.cpu(0)).boostSupported());
}

// Equality looks at the codes and the CPU's APIC ID only; classes never match each other.
TEST(FamilyCorePStateEquality, CodesAndCpuOnly)
{
    VeskTestSystem system(sim::Profile::preset("cadi"));
    CorePStateCadi a(system.accessor(), system.cpu(0), MSR_C001_0064 + 5, false);
    CorePStateCadi b(a);
    // These three setters change state that equality ignores, so the two must still match
    // afterwards.
    b.setEnabled(false);
    b.setNbPState(0);
    b.setHardwareIndex(7);
    EXPECT_TRUE(a == b);
    b.setVid(uint8_t(a.vid() + 1));
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(b < a);  // same frequency, larger VID first

    // Built from the same register on the same CPU, so only the class differs. Both directions are
    // tried because the left operand may choose the comparison, and Mure derives from Cadi.
    CorePStateMure mure(system.accessor(), system.cpu(0), MSR_C001_0064 + 5, false);
    EXPECT_FALSE(a == mure);
    EXPECT_FALSE(mure == a);

    // The same register number on another CPU: the owner alone is enough to make two P-states
    // unequal.
    CorePStateCadi other(system.accessor(), system.cpu(1), MSR_C001_0064 + 5, false);
    EXPECT_FALSE(a == other);
}

} // namespace
