// Windows open wide enough for their tabs, their tables' columns and the named trees, within
// the screen's available geometry.

#include "highlevel/ui/WindowFit.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Shows real Qt windows fitted by WindowFit and compares their geometry with the primary screen's
// available area. Two small holders build the contents, a tabbed dialog with a table or a window
// with one tree; showFitted sizes the window, shows it and waits until it is exposed, since scroll
// bars and widths mean something only after layout. The tests need a running GUI application and a
// screen.
const int COLUMN_WIDTH = 60;

// A dialog of six tabs, the first holding a table of the given number of columns.
struct TabbedDialog
{
    // The widgets become children of the dialog, through their parent argument, the layout or
    // addTab, so the dialog deletes them and the raw pointers need no cleanup.
    explicit TabbedDialog(int columns)
    {
        QVBoxLayout* layout = new QVBoxLayout(&dialog);
        tabs = new QTabWidget(&dialog);
        layout->addWidget(tabs);
        table = new QTableWidget(4, columns);
        for (int column = 0; column < columns; ++column)
            table->setColumnWidth(column, COLUMN_WIDTH);
        tabs->addTab(table, "Settings 0");
        for (int page = 1; page < 6; ++page)
            tabs->addTab(new QWidget, QString("Settings %1").arg(page));
    }

    QDialog dialog;
    QTabWidget* tabs;
    QTableWidget* table;
};

// A window holding one tree in a layout.
struct TreeWindow
{
    // The window must be declared before the tree, because members are constructed in declaration
    // order and the tree takes the window as its parent.
    TreeWindow() : tree(new QTreeWidget(&window)) { (new QVBoxLayout(&window))->addWidget(tree); }

    QWidget window;
    QTreeWidget* tree;
};

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

void showFitted(QWidget& window, const QList<QTreeView*>& trees = QList<QTreeView*>())
{
    // Fitted before it is shown, so the first exposed geometry is already the one under test.
    WindowFit::fit(&window, trees);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
}

TEST(WindowFit, EveryTabAndColumnShowsWhenTheScreenHoldsThem)
{
    TabbedDialog fitted(8);
    // A precondition rather than a result: on a screen too narrow for the tab bar plus 100 pixels
    // the test stops here.
    ASSERT_LT(fitted.tabs->tabBar()->sizeHint().width(), available().width() - 100);
    showFitted(fitted.dialog);
    EXPECT_GE(fitted.tabs->tabBar()->width(), fitted.tabs->tabBar()->sizeHint().width());
    EXPECT_FALSE(fitted.table->horizontalScrollBar()->isVisible());
    EXPECT_LE(fitted.dialog.frameGeometry().width(), available().width());
    // The scroll buttons stay for a user who makes the dialog narrower.
    EXPECT_TRUE(fitted.tabs->usesScrollButtons());
}

TEST(WindowFit, ContentsWiderOrTallerThanTheScreenStayWithinIt)
{
    // Forty columns of 60 pixels need 2400, so the available width must be smaller than that for
    // the scroll bar check to hold.
    TabbedDialog wide(40);
    showFitted(wide.dialog);
    EXPECT_LE(wide.dialog.frameGeometry().width(), available().width());
    EXPECT_TRUE(wide.table->horizontalScrollBar()->isVisible());

    TreeWindow tall;
    for (int row = 0; row < 500; ++row)
        new QTreeWidgetItem(tall.tree, QStringList("row"));
    showFitted(tall.window, QList<QTreeView*>() << tall.tree);
    EXPECT_LE(tall.window.frameGeometry().height(), available().height());
    // The lower bound catches a window that stayed at its default height instead of growing for
    // the rows.
    EXPECT_GE(tall.window.height(), available().height() / 2);
}

TEST(WindowFit, ANamedTreeShowsItsColumnsAndRows)
{
    TreeWindow fitted;
    QTreeWidget* tree = fitted.tree;
    tree->setColumnCount(2);
    for (int row = 0; row < 12; ++row) {
        QTreeWidgetItem* item = new QTreeWidgetItem(tree, QStringList() << "Effective Frequency of Core 12"
                                                                        << "Thermal Control Limit 105 C");
        // Each of the 12 rows has a child, so 24 rows must fit once the tree is expanded.
        new QTreeWidgetItem(item, QStringList() << "child" << "value");
    }
    tree->expandAll();
    tree->resizeColumnToContents(0);
    tree->resizeColumnToContents(1);
    showFitted(fitted.window, QList<QTreeView*>() << tree);
    // The header length is the sum of the column widths; within the viewport width, no column is
    // cut off.
    EXPECT_LE(tree->header()->length(), tree->viewport()->width());
    EXPECT_FALSE(tree->verticalScrollBar()->isVisible());
    EXPECT_FALSE(tree->horizontalScrollBar()->isVisible());
}

} // namespace
