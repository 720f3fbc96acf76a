// A boost load the model refuses leaves the hardware's values in "BoostSettings", so a later
// save records the settings the processor has, not the file's.

#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "features/BoostSettingsConfig.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsParams.h"
#include "tests/support/SimulatedPlatform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RefusedLoad
{
    const char* preset;
    bool otherLock; // the file's BoostLock differs; else the file lacks node keys
};

void PrintTo(const RefusedLoad& c, std::ostream* out)
{
    *out << c.preset << (c.otherLock ? " other lock" : " missing key");
}

class BoostRefusedLoad : public ::testing::TestWithParam<RefusedLoad>
{
protected:
    void SetUp() override { Configuration::resetForTesting(); }
    void TearDown() override { Configuration::resetForTesting(); }
};

} // namespace

TEST_P(BoostRefusedLoad, LeavesTheHardwaresValuesInTheConfiguration)
{
    const RefusedLoad& c = GetParam();
    SimulatedPlatform platform(c.preset);
    CPUBoostSettingsParams params{&platform.accessor()};
    // The family's process-wide model; its construction saves the hardware's values.
    CPUBoostSettings* boost =
        FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(platform.accessor(), params);
    ASSERT_NE(nullptr, boost);
    const unsigned int boostSrc = BoostSettingsConfig::node(0, "BoostSrc").getValue<unsigned int>();
    const bool boostLock = BoostSettingsConfig::node(0, "BoostLock").getValue<bool>();
    const unsigned int numBoostStates = BoostSettingsConfig::node(0, "NumBoostStates").getValue<unsigned int>();

    if (c.otherLock) {
        BoostSettingsConfig::node(0, "BoostLock").setValue<bool>(!boostLock);
    } else {
        Configuration::instance().child("BoostSettings").child("NODE0").clear();
    }
    BoostSettingsConfig::node(0, "BoostSrc").setValue<unsigned int>(boostSrc ^ 1u);
    EXPECT_FALSE(boost->loadFromConfig());

    EXPECT_EQ(boostSrc, BoostSettingsConfig::node(0, "BoostSrc").getValue<unsigned int>());
    EXPECT_EQ(boostLock, BoostSettingsConfig::node(0, "BoostLock").getValue<bool>());
    EXPECT_EQ(numBoostStates, BoostSettingsConfig::node(0, "NumBoostStates").getValue<unsigned int>());
}

INSTANTIATE_TEST_SUITE_P(Families, BoostRefusedLoad,
                         ::testing::Values(RefusedLoad{"sorn", false},
                                           RefusedLoad{"sorn", true}, RefusedLoad{"pirk", false}));
