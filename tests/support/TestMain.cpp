#include "highlevel/ui/MessageBoxes.h"
#include "transition/CPUEffectiveFrequencyRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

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

// A modal box has nobody to close it in a test and would hang the program. Until a test
// installs its own handler, a box fails the test and takes its default answer.
class UnexpectedBoxes : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        MessageBoxes::setHandler([](const MessageBoxes::Request& request) {
            ADD_FAILURE() << "unexpected message box \"" << request.title.toStdString() << "\": "
                          << request.text.toStdString();
            return MessageBoxes::defaultAnswer(request);
        });
    }
    void OnTestEnd(const ::testing::TestInfo&) override { MessageBoxes::setHandler(MessageBoxes::Handler()); }
};

} // namespace

// Every test program has a QApplication, so widget and event tests run anywhere;
// without a display they use the offscreen platform.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a session's runtime directory Qt would make one in the system's temporary
    // directory and leave it there; this one goes with the program, after the application.
    std::unique_ptr<QTemporaryDir> runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime.reset(new QTemporaryDir(QDir::tempPath() + "/vantrel-test-run-XXXXXX"));
        if (runtime->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SingletonReset);
    ::testing::UnitTest::GetInstance()->listeners().Append(new UnexpectedBoxes);
    return RUN_ALL_TESTS();
}
