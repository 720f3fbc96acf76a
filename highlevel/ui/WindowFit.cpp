#include "highlevel/ui/WindowFit.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

#include <utility>
#include <vector>

void WindowFit::fit(QWidget* window, const QList<QTreeView*>& wholeTrees)
{
    const QSize hint = wholeHint(window, wholeTrees);
    window->resize(hint.boundedTo(roomOnScreen(window)).expandedTo(window->minimumSizeHint()));
}

// The layouts are asked with scroll buttons off and the views' minimum sizes raised to their
// whole contents; all of it is put back before this returns.
QSize WindowFit::wholeHint(QWidget* window, const QList<QTreeView*>& wholeTrees)
{
    std::vector<QTabWidget*> scrolling;
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (tabs->usesScrollButtons()) {
            tabs->setUsesScrollButtons(false);
            scrolling.push_back(tabs);
        }
    }
    std::vector<std::pair<QWidget*, QSize>> minimums;
    const auto widen = [&minimums](QWidget* view, const QSize& whole) {
        minimums.emplace_back(view, view->minimumSize());
        view->setMinimumSize(view->minimumSize().expandedTo(whole));
    };
    for (QTableView* table : window->findChildren<QTableView*>())
        widen(table, QSize(wholeWidth(table), 0));
    for (QTreeView* tree : wholeTrees)
        widen(tree, wholeSize(tree));

    relayout(window);
    const QSize hint = window->sizeHint();

    for (QTabWidget* tabs : scrolling)
        tabs->setUsesScrollButtons(true);
    for (const auto& minimum : minimums)
        minimum.first->setMinimumSize(minimum.second);
    relayout(window);
    return hint;
}

QSize WindowFit::roomOnScreen(const QWidget* window)
{
    const QScreen* current = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!current)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QSize frame = window->frameGeometry().size() - window->geometry().size();
    if (!window->isVisible() || frame.isEmpty()) {
        const int border = window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
        frame = QSize(2 * border, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) + 2 * border);
    }
    return current->availableGeometry().size() - frame;
}

// Room for a vertical scroll bar is kept, so that rows that do not fit never push the last
// column behind a horizontal one.
int WindowFit::wholeWidth(const QTableView* table)
{
    int width = 2 * table->frameWidth();
    if (!table->verticalHeader()->isHidden())
        width += table->verticalHeader()->sizeHint().width();
    for (int column = 0; column < table->horizontalHeader()->count(); ++column) {
        if (!table->isColumnHidden(column))
            width += table->columnWidth(column);
    }
    if (table->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        width += table->verticalScrollBar()->sizeHint().width();
    return width;
}

// Every column, and every row the tree shows now (expanded items included).
QSize WindowFit::wholeSize(const QTreeView* tree)
{
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.font = tree->font();
    int height = 0;
    for (QModelIndex index = tree->model() ? tree->model()->index(0, 0) : QModelIndex(); index.isValid();
         index = tree->indexBelow(index))
        height += tree->itemDelegate()->sizeHint(option, index).height();
    if (!tree->header()->isHidden())
        height += tree->header()->sizeHint().height();
    int width = tree->header()->length();
    if (tree->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        width += tree->verticalScrollBar()->sizeHint().width();
    return QSize(width, height) + QSize(2 * tree->frameWidth(), 2 * tree->frameWidth());
}

// Size hints are cached in every layout and layout item; they are made afresh.
void WindowFit::relayout(QWidget* window)
{
    for (QWidget* widget : window->findChildren<QWidget*>())
        widget->updateGeometry();
    for (QLayout* layout : window->findChildren<QLayout*>())
        layout->invalidate();
}
