// The boost models take the node's register lock for one read-modify-write; what they log
// about it is logged after the lock is released, as nothing logs under the leaf lock.

#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "app/LogStream.h"
#include "app/Logger.h"
#include "app/OStreamAppender.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsParams.h"
#include "tests/support/NodeLockLogProbe.h"
#include "tests/support/SimulatedPlatform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint16_t D18F4x15C = 0x15C;

class BoostLogOutsideNodeLock : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override { Configuration::resetForTesting(); }
    void TearDown() override
    {
        rootLogger.setThreshold(LogLevel::NONE);
        Logger::removeGlobalAppenders();
        Configuration::resetForTesting();
    }
};

} // namespace

TEST_P(BoostLogOutsideNodeLock, AFailedReadIsLoggedAfterTheLockIsReleased)
{
    SimulatedPlatform platform(GetParam());
    CPUBoostSettingsParams params{&platform.accessor()};
    // The family's process-wide model.
    CPUBoostSettings* boost =
        FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(platform.accessor(), params);
    ASSERT_NE(nullptr, boost);

    NodeLockLogCapture capture(L"boost-lock-test");
    NodeLockLogProbe& probe = capture.probe;

    platform.machine().addFault(sim::Fault::pci(0, 4, D18F4x15C, sim::Access::Read));
    EXPECT_FALSE(boost->writeNodeBoost());
    boost->writeCoreBoost();
    EXPECT_GT(probe.writes, 0);
    EXPECT_EQ(0, probe.writesUnderLock) << probe.str().size();
}

INSTANTIATE_TEST_SUITE_P(Families, BoostLogOutsideNodeLock, ::testing::Values("vesk", "sorn", "cadi"));
