// Run by hand under Xvfb with --gtest_also_run_disabled_tests to look at the CPU information
// tab of the System Information window, before a run and twice a second apart during one;
// saves the PNGs into VANTREL_SCREENSHOT_DIR.

#include "app/Configuration.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/AppControllerVesk.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/sysinfo/SystemInfoController.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"
#include "transition/CPUEffectiveFrequencyRegistry.h"
#include "transition/SystemTransitioner.h"

#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

TEST(CPUInfoLook, DISABLED_SavesScreenshotsDuringARun)
{
    const QString dir = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR", QStringLiteral("."));
    MessageBoxes::setHandler([](const MessageBoxes::Request& request) { return MessageBoxes::defaultAnswer(request); });
    for (const char* preset : {"vesk", "vesk-2node", "vesk-64"}) {
        Configuration::resetForTesting();
        // The meters belong to one machine: the next one needs its own.
        CPUEffectiveFrequencyRegistry::resetForTests();
        GridTestMachine machine{QString::fromLatin1(preset)};
        AppControllerVesk window(&machine.accessor(), nullptr);
        PStateTableController& table = *window.tableController();
        SystemInfoController* info = table.systemInfoController();
        table.onShowSystemInfo();
        info->resize(900, 1000);
        QTreeWidget* tree = info->findChild<QTreeWidget*>("m_cpuTree");
        tree->expandAll();
        const QString name = dir + "/cpuinfo-" + QString::fromLatin1(preset);
        QTest::qWait(1200);
        info->grab().save(name + "-idle.png");
        table.systemTransitioner()->setLogFilePath("");
        table.onExecuteAll();
        QTest::qWait(1500);
        info->grab().save(name + "-run1.png");
        QTest::qWait(1000);
        info->grab().save(name + "-run2.png");
        table.onStopAll();
    }
    MessageBoxes::setHandler(MessageBoxes::Handler());
    CPUEffectiveFrequencyRegistry::resetForTests();
    Configuration::resetForTesting();
}

} // namespace
