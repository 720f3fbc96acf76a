/*
 * Tests P-state values away from any machine: comparison across classes, the words for table
 * sources, and the frequencies and voltages computed from register codes. The accessor is built
 * from two null pointers, so all codes are set by hand.
 */
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTable.h"
#include "pstates/CorePStateVesk.h"

#include "lowlevel/CPU.h"

#include <gtest/gtest.h>

namespace {

// A P-state of another kind, to compare across classes.
class OtherPState : public PState
{
public:
    // Returns a new object that the caller has to delete.
    PState* clone() const override { return new OtherPState(*this); }
    std::string name() const override { return "other"; }
    uint32_t frequency() const override { return 2800; }
    double voltage() const override { return 1.35; }
    bool operator==(const PState& other) const override
    {
        // The pointer form of dynamic_cast gives null for another class instead of throwing, so a
        // foreign P-state is simply unequal.
        return dynamic_cast<const OtherPState*>(&other) != nullptr;
    }
    bool operator<(const PState&) const override { return false; }
};

TEST(PState, DifferentClassesAreUnequalAndUnorderedHenceGreater)
{
    SystemAccessor accessor(nullptr, nullptr);
    CPU cpu;
    CorePStateVesk vesk(accessor, &cpu);
    // FID 12 gives (12 + 16) * 100 = 2800 MHz and VID 16 gives 1.55 - 0.0125 * 16 = 1.35 V, the
    // same as OtherPState. Only the class can make the two differ.
    vesk.setFid(12);
    vesk.setVid(16);
    OtherPState other;
    const PState& a = vesk;
    const PState& b = other;
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a < b);
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a <= b);
    // Greater means neither less nor equal here, so it holds for unrelated classes although no
    // real order exists between them.
    EXPECT_TRUE(a > b);
    EXPECT_TRUE(a >= b);
}

TEST(CorePStateTable, SourceWords)
{
    // The order must follow the Source enum, because the loop uses the index as the enum value.
    const char* const words[] = {"auto", "pss", "xpss", "msr", "fused", "generated", "custom"};
    for (int i = 0; i <= CorePStateTable::Custom; ++i) {
        EXPECT_EQ(words[i], CorePStateTable::sourceWord(CorePStateTable::Source(i)));
        CorePStateTable::Source source = CorePStateTable::Custom;
        ASSERT_TRUE(CorePStateTable::sourceFromWord(words[i], source));
        EXPECT_EQ(i, source);
    }
    CorePStateTable::Source untouched = CorePStateTable::Fused;
    // The words are matched with their case. A refused word must leave the output argument as it
    // was, which is why it starts as Fused.
    EXPECT_FALSE(CorePStateTable::sourceFromWord("MSR", untouched));
    EXPECT_FALSE(CorePStateTable::sourceFromWord("", untouched));
    EXPECT_EQ(CorePStateTable::Fused, untouched);
    EXPECT_EQ("", CorePStateTable::sourceWord(CorePStateTable::Source(7)));
}

TEST(CorePStateVeskValues, FrequencyAndVoltageFromCodes)
{
    SystemAccessor accessor(nullptr, nullptr);
    CPU cpu;
    CorePStateVesk pstate(accessor, &cpu);
    pstate.setFid(16);
    pstate.setDid(1);
    // (16 + 16) * 100 = 3200 MHz, halved once for DID 1.
    EXPECT_EQ(1600u, pstate.frequency());
    // Codes beyond the register fields still compute without overflow.
    pstate.setDid(40);
    EXPECT_EQ(0u, pstate.frequency());
    pstate.setVid(200);
    // 1.55 - 0.0125 * 200 = -0.95 V; the comparison allows for rounding in the decimal steps.
    EXPECT_NEAR(-0.95, pstate.voltage(), 1e-9);
    // Without the NB FID fields (no PCI accessor) the NB runs at 800 MHz.
    EXPECT_EQ(800u, pstate.nbFrequency());
    pstate.setNbFidEnabled(1);
    pstate.setNbFid(6);
    pstate.setNbDid(1);
    // (6 + 4) * 200 = 2000 MHz, halved once for NB DID 1.
    EXPECT_EQ(1000u, pstate.nbFrequency());
}

} // namespace
