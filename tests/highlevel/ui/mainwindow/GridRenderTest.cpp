/*
 * Grabs the window as an image and compares a pixel inside each button under test with the colour
 * the button reports. One suite puts the bare P-state table into a plain window; the other has the
 * family factory build the whole main window and covers the NB and memory columns. Both stop the
 * update timer and refresh the columns by hand before the grab, so that the image and the reported
 * colours describe the same state.
 */
#include "app/FamilyFactory.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/AppController.h"
#include "highlevel/ui/mainwindow/CoreController.h"
#include "highlevel/ui/mainwindow/MemoryButtons.h"
#include "highlevel/ui/mainwindow/MemoryPStateButton.h"
#include "highlevel/ui/mainwindow/NBButtons.h"
#include "highlevel/ui/mainwindow/NBPStateButton.h"
#include "highlevel/ui/mainwindow/PStateButton.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace
{
class GridRender : public ::testing::TestWithParam<const char*>
{
};

// What the user sees: every lit button is painted in the active colour. With
// VANTREL_SNAPSHOT_DIR set, the window is also saved as <preset>.png there.
TEST_P(GridRender, LitButtonsArePaintedInTheActiveColour)
{
    GridTestMachine machine(GetParam());
    // Declared after the machine, the layout is destroyed first and detaches itself from the
    // window, which would otherwise try to delete a child that lives on the stack.
    QVBoxLayout layout(&machine.window());
    PStateTableController& table = machine.table();
    layout.addWidget(&table);
    table.updateTimer().stop();
    for (CoreController* column : table.coreControllers())
        column->update();
    // The window must be large enough for the whole table, or buttons outside it would be missing
    // from the grab.
    machine.window().adjustSize();
    machine.window().show();
    QImage image = machine.window().grab().toImage();

    for (CoreController* column : table.coreControllers()) {
        for (PStateButton* button : column->buttons()) {
            if (button->color() != QColor(Qt::green))
                continue;
            // The sampled point is two pixels in from the top-left corner, where text is less
            // likely to be hit than in the middle. mapTo() turns it into window coordinates, which
            // the image uses.
            QPoint centre = button->mapTo(&machine.window(), QPoint(2, 2));
            EXPECT_EQ(QColor(Qt::green), image.pixelColor(centre)) << button->caption().toStdString();
        }
    }
    QString directory = qEnvironmentVariable("VANTREL_SNAPSHOT_DIR");
    if (!directory.isEmpty())
        image.save(QDir(directory).filePath(QString::fromLatin1(GetParam()) + ".png"));
    // The table belongs to the machine, so it is taken out of the layout before the layout goes.
    layout.removeWidget(&table);
}

INSTANTIATE_TEST_SUITE_P(Presets, GridRender, ::testing::Values("vesk", "vesk-64"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "vesk-64" becomes "vesk_64".
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

// The NB and memory columns of the family's main window paint as the core columns do: every
// button in the colour its state gave it, the lit one included. With VANTREL_SNAPSHOT_DIR set,
// the window is also saved as window-<preset>.png there.
class NodeGridRender : public ::testing::TestWithParam<const char*>
{
protected:
    NodeGridRender()
    {
        // Pointing the variable into the temporary directory keeps a file written to that path out
        // of the user's own data; it disappears with the fixture.
        qputenv("VANTREL_POWER_STATE", dir.filePath("power.json").toUtf8());
        // Answering with the default keeps a modal box from blocking the test while the window is
        // built.
        MessageBoxes::setHandler([](const MessageBoxes::Request& request) {
            return MessageBoxes::defaultAnswer(request);
        });
    }
    ~NodeGridRender() override
    {
        MessageBoxes::setHandler(MessageBoxes::Handler());
        qunsetenv("VANTREL_POWER_STATE");
    }

    QTemporaryDir dir;
};

// Checks every button of the given columns and returns how many are green, so the caller can
// compare that with the number of columns. The checks are EXPECTs because a fatal assertion needs
// a void function.
template <class Column>
int expectButtonsPainted(const std::vector<Column*>& columns, QWidget& window, const QImage& image)
{
    int lit = 0;
    for (Column* column : columns) {
        for (auto* button : column->buttons()) {
            const QPoint inside(2, 2);
            // A clipped or covered button would make the sampled pixel belong to something else,
            // so visibility is checked first.
            EXPECT_TRUE(button->visibleRegion().contains(inside)) << button->caption().toStdString();
            // Comparing rgb() values leaves alpha out of the comparison.
            EXPECT_EQ(button->color().rgb(), image.pixelColor(button->mapTo(&window, inside)).rgb())
                << button->caption().toStdString();
            lit += button->color() == QColor(Qt::green) ? 1 : 0;
        }
    }
    return lit;
}

TEST_P(NodeGridRender, NodeButtonsArePaintedInTheirColour)
{
    GridTestMachine machine(GetParam());
    // Created after the machine, the window is destroyed before it, while the accessor it was
    // given still exists.
    std::unique_ptr<AppController> window(
        FamilyFactory<AppController, std::pair<SystemAccessor*, PowerSchemeManager*>>::createForSystem(
            machine.accessor(), std::make_pair(&machine.accessor(), static_cast<PowerSchemeManager*>(nullptr))));
    ASSERT_NE(nullptr, window);
    PStateTableController& table = *window->tableController();
    table.updateTimer().stop();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (CoreController* column : table.coreControllers())
        column->update();
    for (NBButtons* column : table.nodeColumns().nbColumns())
        column->update();
    for (MemoryButtons* column : table.nodeColumns().memoryColumns())
        column->update();
    QImage image = window->grab().toImage();

    // Without this check an empty list would pass the next comparison as 0 == 0.
    ASSERT_FALSE(table.nodeColumns().nbColumns().empty());
    // Each column has one current state, so two columns must give exactly two green buttons.
    EXPECT_EQ(static_cast<int>(table.nodeColumns().nbColumns().size()),
              expectButtonsPainted(table.nodeColumns().nbColumns(), *window, image));
    EXPECT_EQ(static_cast<int>(table.nodeColumns().memoryColumns().size()),
              expectButtonsPainted(table.nodeColumns().memoryColumns(), *window, image));
    const QString directory = qEnvironmentVariable("VANTREL_SNAPSHOT_DIR");
    if (!directory.isEmpty())
        image.save(QDir(directory).filePath(QStringLiteral("window-%1.png").arg(QLatin1String(GetParam()))));
}

INSTANTIATE_TEST_SUITE_P(Presets, NodeGridRender, ::testing::Values("sorn", "cadi", "mure"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
}
