// The main window on screens too small for the whole grid: it opens within the screen's
// available geometry and every button can be scrolled to. With VANTREL_SNAPSHOT_DIR set, each
// window is also saved as fit-<preset>.png there.

#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/AppControllerVesk.h"
#include "highlevel/ui/mainwindow/CoreController.h"
#include "highlevel/ui/mainwindow/GridScrollArea.h"
#include "highlevel/ui/mainwindow/PStateButton.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"

#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace
{
class AppControllerScreenFit : public ::testing::TestWithParam<const char*>
{
protected:
    AppControllerScreenFit()
    {
        qputenv("VANTREL_POWER_STATE", dir.filePath("power.json").toUtf8());
        MessageBoxes::setHandler([](const MessageBoxes::Request& request) {
            return MessageBoxes::defaultAnswer(request);
        });
    }
    ~AppControllerScreenFit() override
    {
        MessageBoxes::setHandler(MessageBoxes::Handler());
        qunsetenv("VANTREL_POWER_STATE");
    }

    QTemporaryDir dir;
};

bool seen(const QWidget* widget)
{
    return !widget->visibleRegion().isEmpty();
}

void saveSnapshot(QWidget& window, const char* preset)
{
    const QString directory = qEnvironmentVariable("VANTREL_SNAPSHOT_DIR");
    if (!directory.isEmpty())
        window.grab().save(QDir(directory).filePath(QStringLiteral("fit-%1.png").arg(QLatin1String(preset))));
}
} // namespace

TEST_P(AppControllerScreenFit, WindowFitsTheScreenAndEveryButtonCanBeScrolledTo)
{
    GridTestMachine machine(GetParam());
    AppControllerVesk window(&machine.accessor(), nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(window.frameGeometry().width(), available.width());
    EXPECT_LE(window.frameGeometry().height(), available.height());
    EXPECT_TRUE(seen(window.statusBar()));

    PStateTableController& table = *window.tableController();
    GridScrollArea* grid = table.gridScrollArea();
    const QSize whole = grid->wholeSize();
    const bool fits = whole.height() <= grid->viewport()->height() && whole.width() <= grid->viewport()->width();
    // A grid that fits shows whole, as without a scroll area; one that does not scrolls.
    EXPECT_EQ(fits, !grid->isLimited());
    EXPECT_EQ(fits, !grid->verticalScrollBar()->isVisible());
    // Cut only in height, the grid keeps its whole width beside the bar.
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());

    // The run button of the last CPU sits in the grid's bottom right corner.
    ASSERT_FALSE(table.coreControllers().empty());
    CoreController* lastCore = table.coreControllers().back();
    QWidget* lastButton = lastCore->runButton();
    EXPECT_EQ(fits, seen(lastButton));
    grid->ensureWidgetVisible(lastButton);
    EXPECT_TRUE(seen(lastButton));
    ASSERT_FALSE(lastCore->buttons().isEmpty());
    grid->ensureWidgetVisible(lastCore->buttons().back());
    EXPECT_TRUE(seen(lastCore->buttons().back()));
    // The grid keeps its whole size inside the area; only the view onto it moves.
    EXPECT_GE(table.processorFrame()->height(), whole.height() - 2 * grid->frameWidth());
    saveSnapshot(window, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Presets, AppControllerScreenFit, ::testing::Values("vesk", "vesk-64"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });
