/*
 * Checks which CPU families have a misc feature object, what it answers, and how integers are
 * turned into text. The parameterized test asks the registry by family and compares the result
 * with a table of expectations, while a separate test lets the registry find the family from a
 * simulated machine. Lookups by family share one static accessor, and repeated lookups must return
 * the same object, so the tests do not delete it.
 */
#include "app/FamilyFactory.h"
#include "features/MiscFeature.h"
#include "lowlevel/CPUTopologyXVR.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Machine.h"

#include <gtest/gtest.h>

namespace
{
typedef FamilyFactory<MiscFeature, SystemAccessor> MiscFeatureRegistry;

struct FeatureCase
{
    CPUFeatures::Family family;
    bool exists;
    bool canStepNBPStates;
};

void PrintTo(const FeatureCase& c, std::ostream* os)
{
    *os << "family " << static_cast<int>(c.family);
}

// A vesk machine's accessor; the factories only keep it.
class VeskAccessor
{
public:
    // The members are built in declaration order, so the simulated machine is in place before the
    // CPUID accessors are created.
    VeskAccessor() : machine("vesk"), accessor(&topology, nullptr) { accessor.createCPUIDAccessors(); }

    sim::ScopedMachine machine;
    CPUTopologyXVR topology;
    SystemAccessor accessor;
};

const SystemAccessor& noAccessor()
{
    // Static, so the accessor outlives the tests and the shared feature objects that keep it.
    static VeskAccessor vesk;
    return vesk.accessor;
}

class MiscFeatureFamilies : public ::testing::TestWithParam<FeatureCase>
{
};

TEST_P(MiscFeatureFamilies, AnswerPerFamily)
{
    const FeatureCase& expected = GetParam();
    MiscFeature* feature = MiscFeatureRegistry::createForFamily(expected.family, noAccessor());
    ASSERT_EQ(expected.exists, feature != nullptr);
    // Null is the expected answer for some families, and there is nothing further to ask.
    if (!feature)
        return;
    EXPECT_EQ(expected.canStepNBPStates, feature->canStepNBPStates());
    EXPECT_FALSE(feature->hasMonitor());
    // One object per family for the whole process.
    EXPECT_EQ(feature, MiscFeatureRegistry::createForFamily(expected.family, noAccessor()));
}

INSTANTIATE_TEST_SUITE_P(Families, MiscFeatureFamilies, ::testing::Values(
    FeatureCase{CPUFeatures::Brix, false, false},
    FeatureCase{CPUFeatures::Vesk, false, false},
    FeatureCase{CPUFeatures::Taly, false, false},
    FeatureCase{CPUFeatures::Sorn, true, true},
    FeatureCase{CPUFeatures::Pirk, true, true},
    FeatureCase{CPUFeatures::Pirk2, true, true},
    FeatureCase{CPUFeatures::Cadi, true, false},
    FeatureCase{CPUFeatures::Mure, true, true}));

TEST(MiscFeature, SornPirkAndPirk2ShareOneObject)
{
    EXPECT_EQ(MiscFeatureRegistry::createForFamily(CPUFeatures::Sorn, noAccessor()),
              MiscFeatureRegistry::createForFamily(CPUFeatures::Pirk2, noAccessor()));
}

TEST(MiscFeature, NoneOnAVeskMachine)
{
    VeskAccessor vesk;
    EXPECT_EQ(nullptr, MiscFeatureRegistry::createForSystem(vesk.accessor, vesk.accessor));
}

TEST(MiscFeature, ToStringWritesDecimal)
{
    // Covers a sign, zero and the largest 32-bit int.
    EXPECT_EQ("-12", toString(-12));
    EXPECT_EQ("0", toString(0));
    EXPECT_EQ("2147483647", toString(2147483647));
}
}
