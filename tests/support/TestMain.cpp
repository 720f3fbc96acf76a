#include "lowlevel/CPUEffectiveFrequencyRegistry.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// The effective-frequency registry is process-wide and keeps the accessor of the machine it
// was built on; each test's machine goes with the test, so the registry goes too.
class SingletonReset : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        CPUEffectiveFrequencyRegistry::resetForTests();
    }
};

} // namespace

// Every test program has a QApplication, so widget and event tests run anywhere;
// without a display they use the offscreen platform.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SingletonReset);
    return RUN_ALL_TESTS();
}
