// Run by hand under Xvfb with --gtest_also_run_disabled_tests to look at the "Boost
// Configuration" tab of a Vesk machine, unlocked and locked; saves one PNG per case into
// VANTREL_SCREENSHOT_DIR.

#include "app/Configuration.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "pstates/CorePStateTable.h"
#include "tests/highlevel/ui/sysinfo/UiTestMachine.h"

#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

constexpr uint16_t D18F4x15C = 0x15C;

// The DISABLED_ prefix makes GoogleTest skip this unless asked. It asserts little: the result is
// the pictures.
TEST(VeskBoostPagesLook, DISABLED_SavesScreenshots)
{
    const QString dir = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR", QStringLiteral("."));
    // Answers message boxes with their default, so no modal box can hold up the run.
    MessageBoxes::setHandler([](const MessageBoxes::Request& request) { return MessageBoxes::defaultAnswer(request); });
    const struct {
        const char* name;
        // Bit 31 is the lock, the single difference between the two cases.
        uint32_t f4x15c;
    } cases[] = {{"unlocked", 0x00000007u}, {"locked", 0x80000007u}};
    for (const auto& c : cases) {
        Configuration::resetForTesting();
        sim::Profile profile = sim::Profile::preset("vesk");
        profile.setNodePciAll(4, D18F4x15C, c.f4x15c);
        UiTestMachine machine(profile);
        // An empty list is enough for drawing, as nothing is saved here.
        CorePStateTable::CorePStateTableList tables;
        ConfigController dialog(&machine.accessor(), &tables, nullptr, nullptr);
        dialog.show();
        QTabWidget* outer = dialog.findChild<QTabWidget*>("m_tabs");
        QTabWidget* inner = dialog.findChild<QTabWidget*>("m_cpu_tabs");
        ASSERT_TRUE(outer && inner);
        // The outer tab is picked by position, so reordering those tabs changes the picture; the
        // inner one is searched by its title.
        outer->setCurrentIndex(1);
        for (int i = 0; i < inner->count(); ++i)
            if (inner->tabText(i) == QStringLiteral("Boost Configuration"))
                inner->setCurrentIndex(i);
        dialog.grab().save(dir + "/boost-vesk-" + QString::fromLatin1(c.name) + ".png");
    }
    // Handler and configuration are process-wide and would otherwise reach later tests.
    MessageBoxes::setHandler(MessageBoxes::Handler());
    Configuration::resetForTesting();
}

} // namespace
