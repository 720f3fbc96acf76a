#ifndef VANTREL_TESTS_SUPPORT_WINDOWSESSIONTEST_H
#define VANTREL_TESTS_SUPPORT_WINDOWSESSIONTEST_H

// Sessions of the program's window on a simulated machine, each test apart from the other test
// programs running at the same time: the power state and the locks live in the test's own
// temporary folder, which is also the working folder while the test runs. A message box is
// answered as its default and handed to recordBox(); a file dialog answers m_file. All of it is
// undone when the test ends.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class AppController;
class SimulatedPlatform;

class WindowSessionTest : public ::testing::Test
{
protected:
    WindowSessionTest();
    ~WindowSessionTest() override;

    // A start of the program on the machine as it is, the window made ready by prepare().
    std::unique_ptr<AppController> start(SimulatedPlatform& platform);
    // What a start does to the window before handing it out: P-state control ticked.
    virtual void prepare(AppController& app);
    // A box the window showed, as "title: text".
    virtual void recordBox(const QString& box) = 0;

    // Every table of the window, each P-state as hardware index, enable, FID, DID and VID.
    static std::vector<std::string> tableCodes(AppController& app);

    QTemporaryDir m_dir;
    QString m_file;

private:
    QByteArray m_runtime;
    QString m_workingDir;
};

#endif
