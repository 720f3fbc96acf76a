// The settings dialog opens wide enough for its tabs and the columns of its pages' tables,
// within the screen's available geometry; where the screen is too narrow it takes all of it.
// The suite runs these tests on its 800x600 screen, where every family's dialog takes the
// whole room, and once more on a 1600x1200 screen (tests/CMakeLists.txt), where it must not.

#include "app/Configuration.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/WindowFit.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A screen this wide holds every family's dialog whole.
const int WIDE_SCREEN = 1600;

class ConfigDialogFit : public ::testing::TestWithParam<const char*>
{
protected:
    ConfigDialogFit()
    {
        Configuration::resetForTesting();
        MessageBoxes::setHandler([](const MessageBoxes::Request& request) {
            return MessageBoxes::defaultAnswer(request);
        });
    }
    ~ConfigDialogFit() override
    {
        machine.reset();
        MessageBoxes::setHandler(MessageBoxes::Handler());
    }

    std::unique_ptr<GridTestMachine> machine;
};

TEST_P(ConfigDialogFit, OpensWideEnoughForItsTabsAndTablesOrAsWideAsTheScreen)
{
    machine.reset(new GridTestMachine(GetParam()));
    ConfigController& dialog = *machine->table().configController();
    dialog.showGeneral();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const int room = WindowFit::roomOnScreen(&dialog).width();
    const bool takesTheRoom = dialog.width() >= room;
    if (available.width() >= WIDE_SCREEN) {
        ASSERT_FALSE(takesTheRoom) << dialog.width() << " of " << room;
    }

    QTabWidget* outer = dialog.findChild<QTabWidget*>("m_tabs");
    outer->setCurrentWidget(dialog.findChild<QWidget*>("cpu"));
    QTabWidget* inner = dialog.findChild<QTabWidget*>("m_cpu_tabs");
    for (int page = 0; page < inner->count(); ++page) {
        inner->setCurrentIndex(page);
        QTest::qWait(1);
        SCOPED_TRACE(inner->tabText(page).toStdString());
        if (!takesTheRoom) {
            EXPECT_GE(inner->tabBar()->width(), inner->tabBar()->sizeHint().width());
        }
        for (QTableView* table : inner->currentWidget()->findChildren<QTableView*>()) {
            if (table->isVisible() && !takesTheRoom) {
                EXPECT_FALSE(table->horizontalScrollBar()->isVisible()) << table->objectName().toStdString();
            }
        }
    }
    // Never wider than the room, unless the pages will not go narrower.
    EXPECT_LE(dialog.width(), std::max(room, dialog.minimumSizeHint().width()));
    EXPECT_LE(dialog.height(), std::max(available.height(), dialog.minimumSizeHint().height()));
    dialog.hide();
}

INSTANTIATE_TEST_SUITE_P(Families, ConfigDialogFit, ::testing::Values("vesk", "sorn", "pirk", "cadi", "mure"));

} // namespace
