/*
 * Checks how a colour swatch takes a new colour from its dialog, from its property and from
 * setColor, and when it emits colorChanged and repaints. The fixture puts a handler in place of
 * the colour dialog: it notes the colour the dialog would open with and returns the answer that
 * the test set before the click. The last test runs without the fixture, so that the unattended
 * answer is the one being tested.
 */
#include "highlevel/ui/settings/ColorSwatch.h"

#include "highlevel/ui/MessageBoxes.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts the paint events that reach a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning false lets the event go on to the widget, which still paints itself while
        // being counted.
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class ColorSwatchTest : public ::testing::Test
{
protected:
    ColorSwatchTest()
    {
        MessageBoxes::setColorHandler([this](const MessageBoxes::ColorRequest& request) {
            asked.push_back(request.initial);
            return answer;
        });
    }
    // The handler captures this fixture, so it is replaced by an empty one before the fixture's
    // members go.
    ~ColorSwatchTest() override { MessageBoxes::setColorHandler(MessageBoxes::ColorHandler()); }

    QColor answer;
    std::vector<QColor> asked;
};

TEST_F(ColorSwatchTest, DialogChoices)
{
    struct Case
    {
        const char* name;
        QColor answer;
        QColor shown;
        int emissions;
    };
    // An invalid QColor stands for a cancelled dialog and is the only answer without a signal.
    // Choosing green again still emits once, although the colour stays the same.
    const Case cases[] = {
        {"cancelled", QColor(), QColor(Qt::green), 0},
        {"the same colour", QColor(Qt::green), QColor(Qt::green), 1},
        {"another colour", QColor(1, 2, 3), QColor(1, 2, 3), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColorSwatch swatch(Qt::green);
        int changed = 0;
        QObject::connect(&swatch, &ColorSwatch::colorChanged, [&](QColor&) { ++changed; });
        answer = c.answer;
        asked.clear();

        swatch.click();

        EXPECT_EQ(asked, std::vector<QColor>({QColor(Qt::green)}));
        EXPECT_EQ(swatch.color(), c.shown);
        EXPECT_EQ(changed, c.emissions);
    }
}

TEST_F(ColorSwatchTest, PropertyWritesLikeSetColor)
{
    ColorSwatch swatch(Qt::white);
    std::vector<QColor> received;
    QObject::connect(&swatch, &ColorSwatch::colorChanged, [&](QColor& color) { received.push_back(color); });

    // setProperty returns true only for a property declared in the class; a misspelt name would
    // create a dynamic one and return false.
    EXPECT_TRUE(swatch.setProperty("color", QColor(Qt::red)));
    swatch.setColor(Qt::red);

    EXPECT_EQ(swatch.property("color").value<QColor>(), QColor(Qt::red));
    // Two entries, because the second write emits as well, though the swatch is already red.
    EXPECT_EQ(received, std::vector<QColor>({QColor(Qt::red), QColor(Qt::red)}));
    EXPECT_EQ(swatch.minimumSize(), QSize(20, 20));
}

TEST_F(ColorSwatchTest, ANewColourIsPaintedAtOnce)
{
    ColorSwatch swatch(Qt::white);
    swatch.resize(30, 30);
    swatch.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&swatch));
    // Handles the paints still pending from showing the window, so the counter installed next sees
    // only later ones.
    QApplication::processEvents();
    PaintCounter counter;
    swatch.installEventFilter(&counter);

    swatch.setColor(Qt::blue);
    QApplication::processEvents();

    // Read before grab(), which renders the widget itself. The pixel at 15, 15 is the middle of
    // the 30 by 30 swatch.
    EXPECT_GE(counter.paints, 1);
    EXPECT_EQ(swatch.grab().toImage().pixelColor(15, 15), QColor(Qt::blue));
}

TEST(ColorSwatchUnattended, TheDialogAnswersAsCancelled)
{
    // Set only around showDialog and removed before the checks, so later tests in the same process
    // don't inherit it.
    qputenv("VANTREL_NONINTERACTIVE", "1");
    ColorSwatch swatch(Qt::gray);
    int changed = 0;
    QObject::connect(&swatch, &ColorSwatch::colorChanged, [&](QColor&) { ++changed; });
    testing::internal::CaptureStderr();
    swatch.showDialog();
    const std::string printed = testing::internal::GetCapturedStderr();
    qunsetenv("VANTREL_NONINTERACTIVE");

    EXPECT_EQ(swatch.color(), QColor(Qt::gray));
    EXPECT_EQ(changed, 0);
    EXPECT_NE(printed.find("Select Color"), std::string::npos);
}

} // namespace
