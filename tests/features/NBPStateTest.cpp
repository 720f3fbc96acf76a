// NB P-states of Sorn, Pirk, Pirk2, Cadi and Mure: decoding, frequency, voltage, names and
// comparisons.

#include "features/NBPStateCadi.h"
#include "features/NBPStateError.h"
#include "features/NBPStateMure.h"
#include "features/NBPStateSornPirk.h"
#include "features/NBPStateTable.h"
#include "features/NBPStateTableListFactoryParam.h"
#include "app/FamilyFactory.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "tests/support/SimulatedPlatform.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

typedef FamilyFactory<NBPStateTable::NBPStateTableList, NBPStateTableListFactoryParam> TableListRegistry;

// The nodes are static because the states keep a pointer to them and do not own it. The same id
// gives the same node again, and ids must stay within 0 to 3.
Node* nodeWithId(int id)
{
    static Node nodes[4];
    nodes[id].id = id;
    return &nodes[id];
}

// Builds a state without hardware: the accessor is null, so whatever decoding needs is set by
// hand. The family matters because the meaning of a divisor id depends on it.
std::unique_ptr<NBPState> sornPirk(int family, uint8_t divisorId, uint8_t vid, uint8_t pllEnable = 0,
                                   uint8_t pllId = 0, uint8_t index = 0, int node = 0)
{
    NBPStateSornPirk* state = new NBPStateSornPirk(nullptr, nodeWithId(node));
    state->setFamily(family);
    state->setDivisorId(divisorId);
    state->setVid(vid);
    state->setPllEnable(pllEnable);
    state->setPllId(pllId);
    state->setIndex(index);
    return std::unique_ptr<NBPState>(state);
}

// Works for both classes because they offer the same setters. States are enabled and unflagged
// unless a test says otherwise.
template <class State>
std::unique_ptr<NBPState> cadiMure(uint8_t fid, uint8_t did, uint8_t vid, uint8_t index = 0, int node = 0,
                                   uint8_t enable = 1, uint8_t flag = 0)
{
    State* state = new State(nullptr, nodeWithId(node));
    state->setFid(fid);
    state->setDid(did);
    state->setVid(vid);
    state->setIndex(index);
    state->setEnable(enable);
    state->setFlag(flag);
    return std::unique_ptr<NBPState>(state);
}

struct DecodeCase
{
    const char* what;
    // A function rather than a finished state, so the state is created inside the running test and
    // the case stays copyable, which a unique_ptr member would prevent.
    std::function<std::unique_ptr<NBPState>()> make;
    uint32_t mhz;
    double volts;
};

void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.what;
}

class NBPStateDecode : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(NBPStateDecode, FrequencyAndVoltage)
{
    std::unique_ptr<NBPState> state = GetParam().make();
    // Fractions are cut off, not rounded: 1600 / 31.5 is 50.79 and must give 50.
    EXPECT_EQ(GetParam().mhz, state->frequency());
    // The voltages are decimal steps without an exact binary form, hence the small tolerance.
    EXPECT_NEAR(GetParam().volts, state->voltage(), 1e-9);
}

const int SORN = CPUFeatures::Sorn;
const int PIRK = CPUFeatures::Pirk;
const int PIRK2 = CPUFeatures::Pirk2;

// SornPirk divides the PLL clock. Ids from 8 count quarters, so 40 is 10; on Pirk, ids from 64
// count halves upward from 16, so 80 is 24; from 96 they count whole steps from 32, so 127 is 63.
// An id without a divisor gives 0 MHz. Cadi uses 200 * (FID + 4) and Mure 100 * (FID + 4), halved
// by DID 1. A VID step is 12.5 mV below 1.55 V, or 6.25 mV on Mure, where the result stops at zero
// while SornPirk goes negative.
INSTANTIATE_TEST_SUITE_P(Cases, NBPStateDecode, ::testing::Values(
    DecodeCase{"Sorn id 40, PLL off: 1600 / 10", [] { return sornPirk(SORN, 40, 0); }, 160, 1.55},
    DecodeCase{"Pirk id 80, PLL id 4 on: 2000 / 24", [] { return sornPirk(PIRK, 80, 0, 1, 4); }, 83, 1.55},
    DecodeCase{"Pirk id 64: divisor 16", [] { return sornPirk(PIRK, 64, 0); }, 100, 1.55},
    DecodeCase{"Pirk id 95: divisor 31.5", [] { return sornPirk(PIRK, 95, 0); }, 50, 1.55},
    DecodeCase{"Pirk2 id 96: divisor 32", [] { return sornPirk(PIRK2, 96, 0); }, 50, 1.55},
    DecodeCase{"Pirk id 127: divisor 63", [] { return sornPirk(PIRK, 127, 0); }, 25, 1.55},
    DecodeCase{"Sorn id 8: divisor 2", [] { return sornPirk(SORN, 8, 0); }, 800, 1.55},
    DecodeCase{"Sorn id 64: no divisor", [] { return sornPirk(SORN, 64, 0); }, 0, 1.55},
    DecodeCase{"Pirk id 7: no divisor", [] { return sornPirk(PIRK, 7, 0); }, 0, 1.55},
    DecodeCase{"SornPirk VID 124", [] { return sornPirk(SORN, 12, 124); }, 533, 0.0},
    DecodeCase{"SornPirk VID 127", [] { return sornPirk(SORN, 12, 127); }, 533, -0.0375},
    DecodeCase{"Cadi FID 6, DID 1", [] { return cadiMure<NBPStateCadi>(6, 1, 32); }, 1000, 1.15},
    DecodeCase{"Cadi VID 0", [] { return cadiMure<NBPStateCadi>(0, 0, 0); }, 800, 1.55},
    DecodeCase{"Mure FID 6, DID 0", [] { return cadiMure<NBPStateMure>(6, 0, 81); }, 1000, 1.04375},
    DecodeCase{"Mure VID 247", [] { return cadiMure<NBPStateMure>(14, 0, 247); }, 1800, 0.00625},
    DecodeCase{"Mure VID 248", [] { return cadiMure<NBPStateMure>(14, 0, 248); }, 1800, 0.0},
    DecodeCase{"Mure VID 255", [] { return cadiMure<NBPStateMure>(14, 1, 255); }, 900, 0.0}));

// The tables of the presets, as the engine builds them (active states).
struct PresetCase
{
    const char* preset;
    uint32_t nbp0Mhz;
    double nbp0Volts;
    uint32_t nbp1Mhz;
    double nbp1Volts;
};

void PrintTo(const PresetCase& c, std::ostream* os)
{
    *os << c.preset;
}

class NBPStatePresets : public ::testing::TestWithParam<PresetCase>
{
};

TEST_P(NBPStatePresets, TheFirstNodeHoldsNBP0AndNBP1)
{
    const PresetCase& expected = GetParam();
    SimulatedPlatform platform(QString::fromLatin1(expected.preset));
    // Mode 0 keeps the active states, so the two entries expected below depend on the preset's
    // active fields as well as on its P-state registers.
    std::unique_ptr<NBPStateTable::NBPStateTableList> tables(
        TableListRegistry::createForSystem(platform.accessor(), NBPStateTableListFactoryParam(&platform.accessor(), 0)));
    ASSERT_TRUE(tables);
    ASSERT_FALSE(tables->empty());
    const NBPStateTable& table = *tables->front();
    ASSERT_EQ(2u, table.size());
    EXPECT_EQ("NBP0", table[0]->name());
    EXPECT_EQ(expected.nbp0Mhz, table[0]->frequency());
    EXPECT_NEAR(expected.nbp0Volts, table[0]->voltage(), 1e-9);
    EXPECT_EQ("NBP1", table[1]->name());
    EXPECT_EQ(expected.nbp1Mhz, table[1]->frequency());
    EXPECT_NEAR(expected.nbp1Volts, table[1]->voltage(), 1e-9);
    EXPECT_EQ(platform.topology().nodes().front()->id, table[0]->node()->id);
}

INSTANTIATE_TEST_SUITE_P(Presets, NBPStatePresets, ::testing::Values(
    PresetCase{"sorn", 800, 1.20, 600, 1.10},
    PresetCase{"pirk", 1600, 0.95, 800, 0.90},
    PresetCase{"pirk2", 1600, 0.95, 800, 0.90},
    PresetCase{"cadi", 2000, 1.15, 1400, 1.05},
    PresetCase{"mure", 1800, 1.10, 1400, 1.00}));

TEST(NBPStateSornPirk, ReadsThePllAndTheFamilyOfTheFirstCPU)
{
    SimulatedPlatform platform("pirk");
    // Even a blank state, which has no index, reads the PLL settings and the family, since these
    // are shared by both P-states.
    NBPStateSornPirk blank(&platform.accessor(), platform.topology().nodes().front());
    EXPECT_EQ(1, blank.pllEnable());
    EXPECT_EQ(16, blank.pllId());
    EXPECT_EQ(CPUFeatures::Pirk, blank.family());
    // The PLL runs at 100 * (id + 16) MHz, so id 16 gives 3200, just as id 4 gives 2000 in the
    // decoding cases.
    EXPECT_EQ(3200u, blank.pllFrequency());
    NBPStateSornPirk nbp1(&platform.accessor(), 1, platform.topology().nodes().front());
    // Id 16 is a divisor of 4, and 3200 / 4 is the 800 MHz expected of this preset. VID 52 is 1.55
    // - 52 * 0.0125 = 0.90 V.
    EXPECT_EQ(16, nbp1.divisorId());
    EXPECT_EQ(52, nbp1.vid());
}

TEST(NBPStateMure, JoinsTheVidFromBits16To10AndBit21)
{
    sim::Profile profile = sim::Profile::preset("mure");
    profile.setNodePciAll(5, 0x168, (40u << 10) | (1u << 21) | (6u << 1) | 1u);
    SimulatedPlatform platform(profile);
    NBPStateMure state(&platform.accessor(), 2, platform.topology().nodes().front());
    // Bit 21 is the lowest bit of the VID and the seven-bit field lies above it: 2 * 40 + 1 = 81.
    // Reading the field alone would give 40 and a wrong voltage.
    EXPECT_EQ(81, state.vid());
    EXPECT_NEAR(1.04375, state.voltage(), 1e-9);
    EXPECT_EQ(1000u, state.frequency());
    EXPECT_EQ("NBP2", state.name());
}

TEST(NBPStateMure, TheJoinRefusesPartsWiderThanTheirFields)
{
    // The largest parts that fit, 127 and 1, join to 2 * 127 + 1 = 255.
    EXPECT_EQ(255, NBPStateMure::joinVid(127, 1));
    EXPECT_EQ(0, NBPStateMure::joinVid(0, 0));
    try {
        NBPStateMure::joinVid(128, 0);
        FAIL() << "a 7-bit part above 127 was joined";
    } catch (const PStateError& e) {
        EXPECT_STREQ("Incorrect value for NB Vid", e.what());
    }
    // The second part is a single bit, so 2 is refused as well.
    EXPECT_THROW(NBPStateMure::joinVid(1, 2), NBPStateError);
}

TEST(NBPStateNames, PerIndex)
{
    EXPECT_EQ("NBP0", sornPirk(SORN, 12, 28, 0, 0, 0)->name());
    EXPECT_EQ("NBP1", sornPirk(SORN, 12, 28, 0, 0, 1)->name());
    // For SornPirk, index 5 is still named NBP1, whereas Cadi and Mure return an empty name for
    // indexes above 3.
    EXPECT_EQ("NBP1", sornPirk(SORN, 12, 28, 0, 0, 5)->name());
    const char* names[] = {"NBP0", "NBP1", "NBP2", "NBP3", "", ""};
    for (uint8_t index = 0; index < 6; ++index) {
        EXPECT_EQ(names[index], cadiMure<NBPStateCadi>(6, 0, 32, index)->name()) << int(index);
        EXPECT_EQ(names[index], cadiMure<NBPStateMure>(6, 0, 32, index)->name()) << int(index);
    }
}

TEST(NBPStateEquality, SornPirkComparesNodeVidAndDivisorButNotTheIndex)
{
    EXPECT_TRUE(*sornPirk(SORN, 12, 28, 1, 8, 0) == *sornPirk(SORN, 12, 28, 1, 8, 1));
    EXPECT_FALSE(*sornPirk(SORN, 12, 28) == *sornPirk(SORN, 12, 29));
    EXPECT_FALSE(*sornPirk(SORN, 12, 28) == *sornPirk(SORN, 13, 28));
    EXPECT_FALSE(*sornPirk(SORN, 12, 28, 0, 0, 0, 0) == *sornPirk(SORN, 12, 28, 0, 0, 0, 1));
    // Id 16 divides by 4 and id 12 by 3, so the left state runs at 400 MHz and the right one at
    // 533.
    EXPECT_TRUE(*sornPirk(SORN, 16, 36) < *sornPirk(SORN, 12, 28));
    EXPECT_FALSE(*sornPirk(SORN, 12, 28) < *sornPirk(SORN, 16, 36));
}

template <class State>
void expectCadiMureEquality()
{
    // VID, enable and flag are not compared; node, FID, DID and index are.
    EXPECT_TRUE(*cadiMure<State>(6, 0, 32, 1, 0, 1, 0) == *cadiMure<State>(6, 0, 40, 1, 0, 0, 1));
    // From here on, each line changes one compared field: FID, DID, index, then node.
    EXPECT_FALSE(*cadiMure<State>(6, 0, 32, 1) == *cadiMure<State>(7, 0, 32, 1));
    EXPECT_FALSE(*cadiMure<State>(6, 0, 32, 1) == *cadiMure<State>(6, 1, 32, 1));
    EXPECT_FALSE(*cadiMure<State>(6, 0, 32, 1) == *cadiMure<State>(6, 0, 32, 2));
    EXPECT_FALSE(*cadiMure<State>(6, 0, 32, 1, 0) == *cadiMure<State>(6, 0, 32, 1, 1));
    // Slower is less; at equal speed the lower voltage is less.
    EXPECT_TRUE(*cadiMure<State>(3, 0, 40) < *cadiMure<State>(6, 0, 32));
    EXPECT_FALSE(*cadiMure<State>(6, 0, 32) < *cadiMure<State>(3, 0, 40));
    // VID 40 is the lower voltage, as voltage falls when the VID rises. These two states also
    // count as equal, because == ignores the VID, so neither operator can be derived from the
    // other.
    EXPECT_TRUE(*cadiMure<State>(6, 0, 40) < *cadiMure<State>(6, 0, 32));
    EXPECT_FALSE(*cadiMure<State>(6, 0, 32) < *cadiMure<State>(6, 0, 40));
}

TEST(NBPStateEquality, CadiAndMureCompareNodeFidDidAndIndex)
{
    expectCadiMureEquality<NBPStateCadi>();
    expectCadiMureEquality<NBPStateMure>();
}

TEST(NBPStateEquality, AStateOfAnotherClassIsNeverEqualOrLess)
{
    // The three states agree on 800 MHz and 1.15 V: 1600 / 2, 200 * 4 and 100 * 8, with VID 64 on
    // Mure worth the same as 32 on the others. Only the class is left to tell them apart.
    std::unique_ptr<NBPState> states[] = {sornPirk(SORN, 8, 32), cadiMure<NBPStateCadi>(0, 0, 32),
                                          cadiMure<NBPStateMure>(4, 0, 64)};
    for (auto& a : states) {
        for (auto& b : states) {
            // Compares the pointers, which skips a state paired with itself.
            if (a == b)
                continue;
            EXPECT_FALSE(*a == *b) << a->name();
            EXPECT_FALSE(*a < *b) << a->name();
        }
    }
}

TEST(NBPStateClone, CopiesEveryField)
{
    // Enable is 0 and the flag is 1, the reverse of the helper's defaults, so a clone that fell
    // back to such defaults would be noticed.
    std::unique_ptr<NBPState> mure = cadiMure<NBPStateMure>(10, 1, 88, 3, 1, 0, 1);
    std::unique_ptr<NBPState> copy(mure->clone());
    // A cast to a reference throws if the clone is not of the same class, which fails the test.
    const NBPStateMure& m = dynamic_cast<const NBPStateMure&>(*copy);
    EXPECT_EQ(10, m.fid());
    EXPECT_EQ(1, m.did());
    EXPECT_EQ(88, m.vid());
    EXPECT_EQ(3, m.index());
    EXPECT_EQ(1, m.node()->id);
    EXPECT_EQ(0, m.enable());
    EXPECT_EQ(1, m.flag());
    std::unique_ptr<NBPState> sorn = sornPirk(PIRK, 80, 44, 1, 4, 1);
    std::unique_ptr<NBPState> sornCopy(sorn->clone());
    // The frequency stands in for several fields at once. Id 80 on Pirk with PLL id 4 gives 2000 /
    // 24 = 83 MHz; with the PLL setting lost it would be 1600 / 24 = 66.
    EXPECT_EQ(sorn->frequency(), sornCopy->frequency());
    EXPECT_EQ(1, sornCopy->index());
}

} // namespace
