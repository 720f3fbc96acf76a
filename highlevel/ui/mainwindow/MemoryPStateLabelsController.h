#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_MEMORYPSTATELABELSCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_MEMORYPSTATELABELSCONTROLLER_H

#include <QLabel>
#include <QObject>
#include <QPointer>

#include <vector>

class MemoryPStateLabelController;
class MemoryPStateOrderedSet;
class QGridLayout;
class QSpacerItem;
class QWidget;

// The label column of the Memory grid: the header and one row label per Memory P-state of the
// ordered set. Its parent is the frame holding the grid, which also parents its labels.
class MemoryPStateLabelsController : public QObject
{
    Q_OBJECT

public:
    explicit MemoryPStateLabelsController(QObject* parent);
    ~MemoryPStateLabelsController() override;

    void addToLayout(MemoryPStateOrderedSet* pstates, QGridLayout* grid, int firstRow);
    MemoryPStateLabelController* label(int index) const;
    int rowCount() const { return static_cast<int>(m_labels.size()); }
    QLabel* header() const { return m_header; }

public slots:
    void clearLabels();

private:
    std::vector<MemoryPStateLabelController*> m_labels;
    QWidget* m_parent;
    QSpacerItem* m_spacer;
    QPointer<QLabel> m_header;
    QGridLayout* m_grid;
    int m_rows;
    int m_firstRow;
};

#endif
