// The colour page and the per-CPU transition page of one CPU, on their own.

#include "highlevel/ui/settings/ColorSettingsController.h"
#include "highlevel/ui/settings/PerCPUTransitionController.h"
#include "highlevel/ui/settings/PerCPUTransitionSettings.h"

#include "app/Configuration.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/settings/ColorSwatch.h"
#include "lowlevel/CPU.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

// Spells out the path of one per-CPU setting by APIC id: ("colors", 12, "activeColor") leads to
// cpuSettings, colors, CPU12, activeColor. It returns a reference, so a test can plant a value as
// well as read one.
Configuration& key(const char* group, int apicId, const char* name)
{
    return Configuration::instance().child("cpuSettings").child(group).child("CPU" + std::to_string(apicId)).child(name);
}

// Configuration is one object for the whole program, so it is reset on both sides of each test;
// otherwise stored colours and delays would leak from one test into the next.
class PerCPUPagesTest : public ::testing::Test
{
protected:
    PerCPUPagesTest()
    {
        Configuration::resetForTesting();
        cpu0.apicId = 0;
        cpu12.apicId = 12;
    }
    ~PerCPUPagesTest() override { Configuration::resetForTesting(); }

    CPU cpu0;
    CPU cpu12;
};

// The cast is unchecked: the row must exist and hold a ColorSwatch in column 0. Row 3 is the one
// stored as "errorColor".
ColorSwatch* swatch(ColorSettingsController& page, int row)
{
    return static_cast<ColorSwatch*>(page.findChild<QTableWidget*>("m_colorTable")->cellWidget(row, 0));
}

TEST_F(PerCPUPagesTest, ColourPageDefaultsCopiesAndReloads)
{
    // Planted so that the defaults have something to overwrite: writeDefaults turns this colour
    // into green instead of keeping it.
    key("colors", 12, "activeColor").setValue<QColor>(QColor(1, 2, 3));
    ColorSettingsController::writeDefaults(&cpu0);
    ColorSettingsController::writeDefaults(&cpu12);
    EXPECT_EQ(key("colors", 12, "activeColor").getValue<QColor>(), QColor(Qt::green));
    EXPECT_EQ(key("colors", 12, "disabledColor").getValue<QColor>(), QColor(160, 160, 164));

    // A page made later shows what is stored by then, and showing it is no change.
    key("colors", 12, "errorColor").setValue<QColor>(QColor(Qt::yellow));
    ColorSettingsController page0(&cpu0, nullptr);
    ColorSettingsController page12(&cpu12, nullptr);
    EXPECT_EQ(page0.objectName(), "ColorSettingsView");
    QTableWidget* table = page0.findChild<QTableWidget*>("m_colorTable");
    // Fatal, because header item 3 is dereferenced just below and a shorter table would have none.
    ASSERT_EQ(table->rowCount(), 4);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Color");
    EXPECT_EQ(table->verticalHeaderItem(3)->text(), "Failed Transition");
    EXPECT_EQ(swatch(page0, 3)->color(), QColor(Qt::red));
    EXPECT_EQ(swatch(page12, 3)->color(), QColor(Qt::yellow));

    int changes = 0;
    QObject::connect(&page12, &ColorSettingsController::change, [&] { ++changes; });
    swatch(page0, 3)->setColor(Qt::blue); // an unsaved choice on CPU 0's page
    // storeFor takes the colour from page 0's swatch, so the unsaved blue is copied, and it lands
    // under CPU 12's key and not CPU 0's. The open page of CPU 12 shows it only after the reload
    // below.
    page0.storeFor(&cpu12);
    EXPECT_EQ(key("colors", 12, "errorColor").getValue<QColor>(), QColor(Qt::blue));
    EXPECT_EQ(key("colors", 0, "errorColor").getValue<QColor>(), QColor(Qt::red)); // not saved for CPU 0
    EXPECT_EQ(swatch(page12, 3)->color(), QColor(Qt::yellow)); // CPU 12's page stays
    EXPECT_EQ(changes, 0);

    page12.reloadFromConfig();
    EXPECT_EQ(swatch(page12, 3)->color(), QColor(Qt::blue));
    EXPECT_EQ(changes, 4); // one per swatch, changed or not
}

TEST_F(PerCPUPagesTest, ColourChosenInTheDialogIsAChange)
{
    ColorSettingsController::writeDefaults(&cpu0);
    ColorSettingsController page(&cpu0, nullptr);
    int changes = 0;
    QObject::connect(&page, &ColorSettingsController::change, [&] { ++changes; });
    // Answers with the colour the swatch already has, so what is counted is the act of choosing,
    // not a different result.
    MessageBoxes::setColorHandler([](const MessageBoxes::ColorRequest& request) { return request.initial; });
    swatch(page, 0)->click();
    // The handler is global, so it is taken out again before the test ends.
    MessageBoxes::setColorHandler(MessageBoxes::ColorHandler());
    EXPECT_EQ(changes, 1);
}

TEST_F(PerCPUPagesTest, TransitionPageDefaultsAndOrderSwitch)
{
    // Making the settings and their page replaces what is stored with the defaults, so this 9 has
    // to become 500.
    key("genericTransitionSettings", 12, "delay").setValue<int>(9);
    PerCPUTransitionSettings settings(&cpu12);
    PerCPUTransitionController page(&settings, nullptr);
    EXPECT_EQ(page.objectName(), "PerCPUTransitionView");
    EXPECT_EQ(key("genericTransitionSettings", 12, "transitionOrder").getValue<std::string>(), "Down");
    EXPECT_EQ(key("genericTransitionSettings", 12, "delay").getValue<int>(), 500);
    EXPECT_EQ(key("genericTransitionSettings", 12, "customOrder").getValue<std::string>(), "");
    QLineEdit* custom = page.findChild<QLineEdit*>("m_customOrder");
    QLabel* customLabel = page.findChild<QLabel*>("m_customOrderLabel");
    EXPECT_FALSE(custom->isEnabled());
    EXPECT_FALSE(customLabel->isEnabled());

    int changes = 0;
    QObject::connect(&page, &PerCPUTransitionController::change, [&] { ++changes; });
    QComboBox* order = page.findChild<QComboBox*>("m_transitionOrder");
    // setCurrentIndex does not emit activated or textActivated, which Qt keeps for choices by the
    // user, so the lambda emits both itself to act like one.
    auto choose = [order](int index) {
        order->setCurrentIndex(index);
        emit order->activated(index);
        emit order->textActivated(order->itemText(index));
    };
    choose(2); // Custom
    EXPECT_TRUE(custom->isEnabled());
    EXPECT_TRUE(customLabel->isEnabled());
    custom->setText("1,2");
    choose(1); // Up
    EXPECT_FALSE(custom->isEnabled());
    EXPECT_EQ(custom->text(), "1,2");
    choose(1); // the same item again still counts
    // Three choices and one edit of the custom text make four.
    EXPECT_EQ(changes, 4);
}

// The settings check an order against the names the page offers.
TEST_F(PerCPUPagesTest, TheSettingsKnowTheOrdersThePageOffers)
{
    PerCPUTransitionSettings settings(&cpu0);
    PerCPUTransitionController page(&settings, nullptr);
    QComboBox* order = page.findChild<QComboBox*>("m_transitionOrder");
    QStringList offered;
    for (int i = 0; i < order->count(); ++i)
        offered << order->itemText(i);
    // Compares the names and their order, so an item added, renamed or moved on one side only
    // fails here.
    EXPECT_EQ(offered, PerCPUTransitionSettings::orders());
}

// A loaded value the runs cannot use is not taken: the key gets back what it held and the
// page shows that; the custom order counts only with the order "Custom".
TEST_F(PerCPUPagesTest, TransitionPageReload)
{
    struct Case
    {
        const char* order;
        int delay;
        const char* custom;
        const char* keptOrder;
        int keptDelay;
        const char* keptCustom;
    };
    // The values to fall back on are the defaults: Down, 500 and no custom order. A delay of
    // 999999 is kept, while 1000000 or -5 goes back to 500 without touching a good order. "Custom"
    // needs a usable list, so with "1,x" both the order and the text are put back, yet the same
    // text beside "Up" is kept.
    const Case cases[] = {
        {"Custom", 1000000, "2, 0,1", "Custom", 500, "2, 0,1"},
        {"down", -5, "", "Down", 500, ""},
        {"", 20, "", "Down", 20, ""},
        {"Bogus", 999999, "", "Down", 999999, ""},
        {"Random", 0, "", "Random", 0, ""},
        {"Custom", 20, "1,x", "Down", 20, ""},
        {"Custom", 20, "", "Down", 20, ""},
        {"Up", 20, "1,x", "Up", 20, "1,x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.order) + " " + c.custom);
        // A fresh start per case, so that the values to fall back on are the defaults and not
        // those of the last case.
        Configuration::resetForTesting();
        PerCPUTransitionSettings settings(&cpu0);
        PerCPUTransitionController page(&settings, nullptr);
        int changes = 0;
        QObject::connect(&page, &PerCPUTransitionController::change, [&] { ++changes; });
        // Stored only after the page is built, because building it writes the defaults over these
        // keys.
        key("genericTransitionSettings", 0, "transitionOrder").setValue<std::string>(c.order);
        key("genericTransitionSettings", 0, "delay").setValue<int>(c.delay);
        key("genericTransitionSettings", 0, "customOrder").setValue<std::string>(c.custom);

        page.reloadFromConfig();

        EXPECT_EQ(key("genericTransitionSettings", 0, "transitionOrder").getValue<std::string>(), c.keptOrder);
        EXPECT_EQ(key("genericTransitionSettings", 0, "delay").getValue<int>(), c.keptDelay);
        EXPECT_EQ(key("genericTransitionSettings", 0, "customOrder").getValue<std::string>(), c.keptCustom);
        EXPECT_EQ(page.orderText().toStdString(), c.keptOrder);
        EXPECT_EQ(page.findChild<QSpinBox*>("m_delay")->value(), c.keptDelay);
        EXPECT_EQ(page.customOrderText().toStdString(), c.keptCustom);
        EXPECT_EQ(page.findChild<QLineEdit*>("m_customOrder")->isEnabled(), std::string(c.keptOrder) == "Custom");
        // Only a changed delay or custom order is a change.
        EXPECT_EQ(changes, (c.keptDelay != 500) + (std::string(c.keptCustom) != ""));
    }
}

} // namespace
