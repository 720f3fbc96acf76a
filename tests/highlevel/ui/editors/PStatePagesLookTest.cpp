// Run by hand under Xvfb with --gtest_also_run_disabled_tests to look at the "PState
// Configuration" tab on the sorn, pirk2, cadi and mure machines; saves one PNG per machine
// into VANTREL_SCREENSHOT_DIR.

#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "pstates/CorePStateTable.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "tests/highlevel/ui/sysinfo/UiTestMachine.h"

#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the settings dialog over four simulated machines in turn and saves a picture of it for a
// person to judge; the assertions check only that the tables and both tab widgets exist. For each
// preset the configuration is reset first, then the machine, its tables and the dialog are built
// in that order, because the dialog is handed pointers to the other two. Message boxes get their
// default answer, so none waits for a click.
TEST(PStatePagesLook, DISABLED_SavesScreenshots)
{
    const QString dir = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR", QStringLiteral("."));
    MessageBoxes::setHandler([](const MessageBoxes::Request& request) { return MessageBoxes::defaultAnswer(request); });
    for (const char* preset : {"sorn", "pirk2", "cadi", "mure"}) {
        Configuration::resetForTesting();
        UiTestMachine machine(sim::Profile::preset(preset));
        CorePStateTableListFactoryParam param(&machine.accessor(), CorePStateTable::Msr, true, false);
        std::unique_ptr<CorePStateTable::CorePStateTableList> tables(
            FamilyFactory<CorePStateTable::CorePStateTableList, CorePStateTableListFactoryParam>::createForSystem(
                machine.accessor(), param));
        ASSERT_TRUE(tables);
        ConfigController dialog(&machine.accessor(), tables.get(), nullptr, nullptr);
        dialog.resize(1100, 600);
        dialog.show();
        QTabWidget* outer = dialog.findChild<QTabWidget*>("m_tabs");
        QTabWidget* inner = dialog.findChild<QTabWidget*>("m_cpu_tabs");
        ASSERT_TRUE(outer && inner);
        outer->setCurrentIndex(1);
        // The page is looked up by its title, so its index may differ between machines. When no
        // title matches, the inner tab stays as it was.
        for (int i = 0; i < inner->count(); ++i)
            if (inner->tabText(i) == QStringLiteral("PState Configuration"))
                inner->setCurrentIndex(i);
        dialog.grab().save(dir + "/pstate-page-" + QString::fromLatin1(preset) + ".png");
    }
    MessageBoxes::setHandler(MessageBoxes::Handler());
    Configuration::resetForTesting();
}

} // namespace
