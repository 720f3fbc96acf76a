#include "highlevel/ui/sysinfo/SystemInfoController.h"

#include "transition/CPUEffectiveFrequencyRegistry.h"

#include "tests/highlevel/ui/sysinfo/UiTestMachine.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

QStringList headerTexts(const QTreeWidget* tree)
{
    QStringList texts;
    for (int column = 0; column < tree->columnCount(); ++column)
        texts << tree->headerItem()->text(column);
    return texts;
}

QStringList topLevelTexts(const QTreeWidget* tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(0);
    return texts;
}

QStringList rowTexts(const QTreeWidgetItem* item)
{
    QStringList texts;
    for (int column = 0; column < item->columnCount(); ++column)
        texts << item->text(column);
    return texts;
}

QJsonObject acpiSection(const QJsonObject& acpi)
{
    QJsonObject changes;
    changes.insert("acpi", acpi);
    return changes;
}

// One explicit firmware state, with the status given apart from the control value.
QJsonObject state(int frequency, int power, int latency, const QString& control,
                  const QString& status)
{
    return QJsonObject{{"frequency", frequency}, {"power", power}, {"latency", latency},
                       {"busMasterLatency", latency}, {"control", control}, {"status", status}};
}

class SystemInfoControllerTest : public ::testing::Test
{
protected:
    // The previous machine goes first: a machine installs itself for its lifetime and puts
    // back the one it replaced when it goes.
    void build(const sim::Profile& profile)
    {
        window.reset();
        machine.reset();
        CPUEffectiveFrequencyRegistry::resetForTests();
        machine.reset(new UiTestMachine(profile));
        window.reset(new SystemInfoController(&machine->accessor(), nullptr, nullptr));
    }

    QTreeWidget* tree(const char* name) { return window->findChild<QTreeWidget*>(name); }

    std::unique_ptr<UiTestMachine> machine;
    std::unique_ptr<SystemInfoController> window;
};

TEST_F(SystemInfoControllerTest, FormTitleTabsAndHeaders)
{
    build(sim::Profile::preset("vesk"));

    EXPECT_EQ(window->objectName(), "SystemInfoView");
    EXPECT_EQ(window->windowTitle(), "System Information");
    EXPECT_FALSE(window->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_FALSE(window->isVisible());

    QTabWidget* tabs = window->findChild<QTabWidget*>("m_tabs");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "CPU Info");
    EXPECT_EQ(tabs->tabText(1), "PSS");
    EXPECT_EQ(tabs->tabText(2), "XPSS");
    EXPECT_EQ(tabs->widget(0)->objectName(), "CPU");
    EXPECT_EQ(tabs->widget(1)->objectName(), "PSS");
    EXPECT_EQ(tabs->widget(2)->objectName(), "XPSS");
    EXPECT_EQ(tabs->currentIndex(), 0);

    EXPECT_EQ(headerTexts(tree("m_cpuTree")), QStringList({"Name", "Value"}));
    EXPECT_EQ(headerTexts(tree("m_pssTree")),
              QStringList({"PState", "Frequency", "Power", "Transition Latency",
                           "Bus Master Latency", "Control", "Status"}));
    EXPECT_EQ(headerTexts(tree("m_xpssTree")),
              QStringList({"PState", "Frequency", "Power", "Transition Latency",
                           "Bus Master Latency", "Control", "Control Mask", "Status",
                           "Status Mask"}));
}

// The window opens showing the CPU Info tree's columns, and its rows or as many as the
// screen holds, within the screen's available geometry.
TEST_F(SystemInfoControllerTest, OpensShowingTheCPUInfoColumnsWithinTheScreen)
{
    for (const char* preset : {"vesk", "cadi", "cadi-64"}) {
        SCOPED_TRACE(preset);
        build(sim::Profile::preset(preset));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_LE(window->frameGeometry().width(), available.width());
        EXPECT_LE(window->frameGeometry().height(), available.height());
        QTreeWidget* cpuTree = tree("m_cpuTree");
        EXPECT_LE(cpuTree->header()->length(), cpuTree->viewport()->width());
        EXPECT_TRUE(!cpuTree->verticalScrollBar()->isVisible() || window->height() >= available.height() * 3 / 4);
        window->hide();
    }
}

// A family without a CPU information controller: the tree stays empty and the refresh ticks
// only emit the signal.
TEST_F(SystemInfoControllerTest, CPUInfoTreeEmptyWithoutController)
{
    build(sim::Profile::preset("pirk2"));
    QSignalSpy ticks(window.get(), SIGNAL(update()));

    window->onUpdate();
    window->onUpdate();

    EXPECT_EQ(ticks.count(), 2);
    EXPECT_EQ(tree("m_cpuTree")->topLevelItemCount(), 0);
}

// Machines whose firmware offers no _PSS or XPSS object, or no tables at all, or a broken
// root pointer: the two "Not Found" items and nothing else, never an error.
TEST_F(SystemInfoControllerTest, NotFoundItemsWithoutFirmwarePackages)
{
    const QJsonObject cases[] = {
        QJsonObject(),
        acpiSection(QJsonObject{{"present", false}}),
        acpiSection(QJsonObject{{"present", false}, {"osTables", false}}),
        acpiSection(QJsonObject{{"pss", true}, {"xpss", true}, {"malformed",
                                                                 QJsonArray{"zeroRsdtAddress"}}}),
    };
    for (const QJsonObject& changes : cases) {
        SCOPED_TRACE(QJsonDocument(changes).toJson(QJsonDocument::Compact).toStdString());
        ASSERT_NO_THROW(build(UiTestMachine::presetWith("vesk", changes)));
        EXPECT_EQ(topLevelTexts(tree("m_pssTree")), QStringList("PSS Not Found"));
        EXPECT_EQ(topLevelTexts(tree("m_xpssTree")), QStringList("XPSS Not Found"));
        EXPECT_EQ(tree("m_pssTree")->topLevelItem(0)->childCount(), 0);
    }
}

TEST_F(SystemInfoControllerTest, GeneratedPackagesOfEveryProcessor)
{
    build(sim::Profile::preset("vesk-acpi"));

    const QStringList cpus({"CPU 0", "CPU 1", "CPU 2", "CPU 3"});
    ASSERT_EQ(topLevelTexts(tree("m_pssTree")), cpus);
    ASSERT_EQ(topLevelTexts(tree("m_xpssTree")), cpus);

    // P0-P3 of the vesk registers, the boosted state left out: 2800, 2100, 1600, 800 MHz,
    // Control and Status counting from P0.
    const char* const frequencies[] = {"2800", "2100", "1600", "800"};
    for (int c = 0; c < 4; ++c) {
        const QTreeWidgetItem* pssCpu = tree("m_pssTree")->topLevelItem(c);
        const QTreeWidgetItem* xpssCpu = tree("m_xpssTree")->topLevelItem(c);
        ASSERT_EQ(pssCpu->childCount(), 4);
        ASSERT_EQ(xpssCpu->childCount(), 4);
        EXPECT_TRUE(pssCpu->isExpanded());
        for (int p = 0; p < 4; ++p) {
            const QString index = QString::number(p, 16).toUpper();
            const QStringList pss = rowTexts(pssCpu->child(p));
            ASSERT_EQ(pss.size(), 7);
            EXPECT_EQ(pss[0], QString("PState %1").arg(p));
            EXPECT_EQ(pss[1], frequencies[p]);
            EXPECT_EQ(pss[5], "0x" + index);
            EXPECT_EQ(pss[6], "0x" + index);
            const QStringList xpss = rowTexts(xpssCpu->child(p));
            ASSERT_EQ(xpss.size(), 9);
            EXPECT_EQ(xpss.mid(0, 5), pss.mid(0, 5));
            EXPECT_EQ(xpss.mid(5), QStringList({"0x" + index, "0x0", "0x" + index, "0x0"}));
        }
    }
}

TEST_F(SystemInfoControllerTest, RowTextsOfExplicitStates)
{
    QJsonObject acpi{{"pss", true}, {"xpss", true}, {"xpssBufferSize", 2},
                     {"states", QJsonArray{state(2300, 950, 4, "0", "1A"),
                                           state(1800, 700, 10, "200", "FFFF")}}};
    build(UiTestMachine::presetWith("vesk", acpiSection(acpi)));

    const QTreeWidgetItem* pssCpu = tree("m_pssTree")->topLevelItem(0);
    ASSERT_NE(pssCpu, nullptr);
    ASSERT_EQ(pssCpu->childCount(), 2);
    EXPECT_EQ(rowTexts(pssCpu->child(0)),
              QStringList({"PState 0", "2300", "950", "4", "4", "0x0", "0x1A"}));
    EXPECT_EQ(rowTexts(pssCpu->child(1)),
              QStringList({"PState 1", "1800", "700", "10", "10", "0x200", "0xFFFF"}));

    // Two-byte buffers: the missing high bytes count as zero.
    const QTreeWidgetItem* xpssCpu = tree("m_xpssTree")->topLevelItem(0);
    ASSERT_NE(xpssCpu, nullptr);
    EXPECT_EQ(rowTexts(xpssCpu->child(1)),
              QStringList({"PState 1", "1800", "700", "10", "10", "0x200", "0x0", "0xFFFF",
                           "0x0"}));
}

TEST_F(SystemInfoControllerTest, EightByteBufferReadLittleEndian)
{
    QJsonObject acpi{{"xpss", true}, {"states", QJsonArray{state(2300, 950, 4, "1234", "1234")}}};
    build(UiTestMachine::presetWith("vesk", acpiSection(acpi)));

    EXPECT_EQ(topLevelTexts(tree("m_pssTree")), QStringList("PSS Not Found"));
    const QTreeWidgetItem* xpssCpu = tree("m_xpssTree")->topLevelItem(0);
    ASSERT_EQ(topLevelTexts(tree("m_xpssTree")).size(), 4);
    EXPECT_EQ(xpssCpu->child(0)->text(5), "0x1234");
}

// Four CPUs and two packages: the CPUs with OS index 0 and 1 get them, the others no item.
TEST_F(SystemInfoControllerTest, ProcessorsBeyondThePackagesGetNoItem)
{
    QJsonObject acpi{{"pss", true}, {"xpss", true}, {"processors", 2}};
    build(UiTestMachine::presetWith("vesk", acpiSection(acpi)));

    EXPECT_EQ(topLevelTexts(tree("m_pssTree")), QStringList({"CPU 0", "CPU 1"}));
    EXPECT_EQ(topLevelTexts(tree("m_xpssTree")), QStringList({"CPU 0", "CPU 1"}));
}

// The label names the APIC ID, the package is chosen by the OS processor index.
TEST_F(SystemInfoControllerTest, LabelIsApicIdPackageFollowsOsIndex)
{
    QJsonObject changes = acpiSection(QJsonObject{{"pss", true}, {"processors", 2}});
    changes.insert("apicIds", QJsonArray{4, 5, 6, 7});
    build(UiTestMachine::presetWith("vesk", changes));

    EXPECT_EQ(topLevelTexts(tree("m_pssTree")), QStringList({"CPU 4", "CPU 5"}));
}

// Where the root pointer is found: the legacy window, the window that MSR C001_0112 gives on
// UEFI firmware, and the operating system's firmware-table function when memory has none
// where the search looks.
TEST_F(SystemInfoControllerTest, TablesFoundOnEveryFirmwareRoute)
{
    QJsonObject uefi = acpiSection(QJsonObject{{"pss", true}});
    uefi.insert("os", QJsonObject{{"firmware", "uefi"}});
    const QJsonObject cases[] = {
        acpiSection(QJsonObject{{"pss", true}}),
        uefi,
        acpiSection(QJsonObject{{"pss", true}, {"rootPointer", "7F000000"}}),
    };
    for (const QJsonObject& changes : cases) {
        SCOPED_TRACE(QJsonDocument(changes).toJson(QJsonDocument::Compact).toStdString());
        build(UiTestMachine::presetWith("vesk", changes));
        EXPECT_EQ(topLevelTexts(tree("m_pssTree")),
                  QStringList({"CPU 0", "CPU 1", "CPU 2", "CPU 3"}));
        EXPECT_EQ(topLevelTexts(tree("m_xpssTree")), QStringList("XPSS Not Found"));
    }
}

TEST_F(SystemInfoControllerTest, ButtonsCollapseAndExpandTheirTree)
{
    build(sim::Profile::preset("vesk-acpi"));
    QTreeWidget* xpss = tree("m_xpssTree");

    window->findChild<QPushButton*>("m_xpssCollapse")->click();
    EXPECT_FALSE(xpss->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(tree("m_pssTree")->topLevelItem(0)->isExpanded());
    // The expand button of the XPSS tab bears the name m_pssExpand.
    window->findChild<QPushButton*>("m_pssExpand")->click();
    EXPECT_TRUE(xpss->topLevelItem(0)->isExpanded());
}

// Closing only hides: the same window with the same rows comes back.
TEST_F(SystemInfoControllerTest, CloseHidesAndShowBringsBackTheSameRows)
{
    build(sim::Profile::preset("vesk-acpi"));
    window->show();
    ASSERT_TRUE(window->isVisible());

    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    window->show();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(tree("m_pssTree")->topLevelItemCount(), 4);
}

} // namespace
