#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_LABELCOLUMN_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_LABELCOLUMN_H

#include <QLabel>
#include <QObject>
#include <QPointer>

#include <vector>

class QGridLayout;
class QSpacerItem;
class QWidget;

// The label column of the NB and memory grids: a "Node (Node ID):" header over one row label
// per P-state, and a spacer under them. Its parent is the frame holding the grid, which also
// parents the header and the row labels.
class LabelColumn : public QObject
{
    Q_OBJECT

public:
    explicit LabelColumn(QObject* parent);
    ~LabelColumn() override;

    int rowCount() const { return static_cast<int>(m_labels.size()); }
    QLabel* header() const { return m_header; }

public slots:
    void clearLabels();

protected:
    QWidget* parentWidget() const { return m_parent; }
    // Places the header at firstRow, the labels under it in order, and the spacer last.
    void place(const std::vector<QWidget*>& labels, QGridLayout* grid, int firstRow);
    QWidget* labelAt(int index) const { return m_labels.at(static_cast<size_t>(index)); }

private:
    std::vector<QWidget*> m_labels;
    QWidget* m_parent;
    QSpacerItem* m_spacer;
    QPointer<QLabel> m_header;
    QGridLayout* m_grid;
    int m_rows;
    int m_firstRow;
};

#endif
