#ifndef VANTREL_HIGHLEVEL_UI_WINDOWFIT_H
#define VANTREL_HIGHLEVEL_UI_WINDOWFIT_H

#include <QList>
#include <QSize>

class QTableView;
class QTreeView;
class QWidget;

// The size a window opens at: what its contents ask for when shown whole (every tab of its
// tab bars, every column of its tables, and the columns and rows of the trees named), within
// the room the screen's available geometry leaves it, never below its minimum.
class WindowFit
{
public:
    static void fit(QWidget* window, const QList<QTreeView*>& wholeTrees = QList<QTreeView*>());
    static QSize wholeHint(QWidget* window, const QList<QTreeView*>& wholeTrees = QList<QTreeView*>());
    // The screen's available geometry less the window's frame. Before the window is first
    // shown its frame is unknown; the style's title bar and frame stand in for it.
    static QSize roomOnScreen(const QWidget* window);

private:
    static int wholeWidth(const QTableView* table);
    static QSize wholeSize(const QTreeView* tree);
    static void relayout(QWidget* window);
};

#endif
