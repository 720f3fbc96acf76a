// The boost models take the node's register lock for one read-modify-write; what they log
// about it is logged after the lock is released, so the logger's lock is never taken inside
// the leaf lock.

#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "app/LogStream.h"
#include "app/Logger.h"
#include "app/OStreamAppender.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsParams.h"
#include "pstates/NodeRegisterLock.h"
#include "tests/support/SimulatedPlatform.h"

#include <gtest/gtest.h>

#include <future>
#include <sstream>
#include <string>

namespace {

constexpr uint16_t D18F4x15C = 0x15C;

// A log stream that notes, for every character written, whether node 0's register lock was
// held at that moment (asked from another thread, so the writer's own hold shows).
class LockProbe : public std::wstringbuf
{
public:
    int writesUnderLock = 0;
    int writes = 0;

protected:
    std::streamsize xsputn(const wchar_t* text, std::streamsize count) override
    {
        probe();
        return std::wstringbuf::xsputn(text, count);
    }
    int_type overflow(int_type c) override
    {
        probe();
        return std::wstringbuf::overflow(c);
    }

private:
    void probe()
    {
        ++writes;
        const bool free = std::async(std::launch::async, [] {
                              std::mutex& lock = NodeRegisterLock::forNode(0);
                              if (!lock.try_lock())
                                  return false;
                              lock.unlock();
                              return true;
                          }).get();
        if (!free)
            ++writesUnderLock;
    }
};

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

    LockProbe probe;
    std::wostream out(&probe);
    OStreamAppender appender(out, L"boost-lock-test", false);
    appender.setThreshold(LogLevel::DEBUG);
    appender.setHeader(false);
    Logger::addGlobalAppender(appender);
    rootLogger.setThreshold(LogLevel::DEBUG);

    platform.machine().addFault(sim::Fault::pci(0, 4, D18F4x15C, sim::Access::Read));
    EXPECT_FALSE(boost->writeNodeBoost());
    boost->writeCoreBoost();
    EXPECT_GT(probe.writes, 0);
    EXPECT_EQ(0, probe.writesUnderLock) << probe.str().size();
}

INSTANTIATE_TEST_SUITE_P(Families, BoostLogOutsideNodeLock, ::testing::Values("vesk", "sorn", "cadi"));
