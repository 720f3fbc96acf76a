#include "highlevel/ui/mainwindow/CoreController.h"
#include "highlevel/ui/mainwindow/PStateButton.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "tests/highlevel/ui/mainwindow/GridTestMachine.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QVBoxLayout>

#include <gtest/gtest.h>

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
    QVBoxLayout layout(&machine.window());
    PStateTableController& table = machine.table();
    layout.addWidget(&table);
    table.updateTimer().stop();
    for (CoreController* column : table.coreControllers())
        column->update();
    machine.window().adjustSize();
    machine.window().show();
    QImage image = machine.window().grab().toImage();

    for (CoreController* column : table.coreControllers()) {
        for (PStateButton* button : column->buttons()) {
            if (button->color() != QColor(Qt::green))
                continue;
            QPoint centre = button->mapTo(&machine.window(), QPoint(2, 2));
            EXPECT_EQ(QColor(Qt::green), image.pixelColor(centre)) << button->caption().toStdString();
        }
    }
    QString directory = qEnvironmentVariable("VANTREL_SNAPSHOT_DIR");
    if (!directory.isEmpty())
        image.save(QDir(directory).filePath(QString::fromLatin1(GetParam()) + ".png"));
    layout.removeWidget(&table);
}

INSTANTIATE_TEST_SUITE_P(Presets, GridRender, ::testing::Values("vesk", "vesk-64"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });
}
