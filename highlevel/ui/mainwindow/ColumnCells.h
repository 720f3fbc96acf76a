#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_COLUMNCELLS_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_COLUMNCELLS_H

#include <QGridLayout>
#include <QList>
#include <QSpacerItem>
#include <QWidget>

// The cells one column of P-state buttons puts into its grid: a button for every ordered
// state its table has, a spacer where it has none, so that its rows line up with the label
// column; and taking them all out again before the grid is replaced.
template <class Button>
class ColumnCells
{
public:
    const QList<Button*>& buttons() const { return m_buttons; }
    QGridLayout* grid() const { return m_grid; }

    // One row per ordered element from firstRow down: makeButton(entry, i) for the table's
    // entry the same as the i-th element. Returns the number of rows.
    template <class Ordered, class Entries, class Same, class MakeButton>
    int place(QGridLayout* grid, int firstRow, int column, const Ordered& ordered, const Entries& entries, Same same,
              MakeButton makeButton)
    {
        m_grid = grid;
        int i = 0;
        for (auto element : ordered) {
            if (auto entry = sameEntry(entries, element, same)) {
                Button* button = makeButton(entry, i);
                grid->addWidget(button, firstRow + i, column);
                button->show();
                m_buttons.append(button);
            } else {
                QSpacerItem* spacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
                grid->addItem(spacer, firstRow + i, column, 1, 1);
                m_spacers.append(spacer);
            }
            ++i;
        }
        return i;
    }

    // Deleting a button also ends its connections. The column's own widgets leave the grid
    // with the cells; the grid is forgotten until the next placement.
    void clear(QWidget* label, QWidget* container)
    {
        for (Button* button : m_buttons) {
            button->hide();
            if (m_grid)
                m_grid->removeWidget(button);
            button->setParent(nullptr);
            delete button;
        }
        m_buttons.clear();
        for (QSpacerItem* spacer : m_spacers) {
            if (m_grid)
                m_grid->removeItem(spacer);
            delete spacer;
        }
        m_spacers.clear();
        if (m_grid) {
            m_grid->removeWidget(label);
            m_grid->removeWidget(container);
        }
        m_grid = nullptr;
    }

private:
    template <class Entries, class Element, class Same>
    static typename Entries::value_type sameEntry(const Entries& entries, Element element, Same same)
    {
        for (auto candidate : entries) {
            if (same(candidate, element))
                return candidate;
        }
        return nullptr;
    }

    QList<Button*> m_buttons;
    QList<QSpacerItem*> m_spacers;
    QGridLayout* m_grid = nullptr;
};

#endif
