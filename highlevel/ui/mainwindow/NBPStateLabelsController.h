#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_NBPSTATELABELSCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_NBPSTATELABELSCONTROLLER_H

#include <QLabel>
#include <QObject>
#include <QPointer>

#include <vector>

class NBPStateLabelController;
class NBPStateOrderedSet;
class QGridLayout;
class QSpacerItem;
class QWidget;

// The label column of the NB grid: the header and one row label per NB P-state of the
// ordered set. Its parent is the frame holding the grid, which also parents its labels.
class NBPStateLabelsController : public QObject
{
    Q_OBJECT

public:
    explicit NBPStateLabelsController(QObject* parent);
    ~NBPStateLabelsController() override;

    void addToLayout(NBPStateOrderedSet* pstates, QGridLayout* grid, int firstRow);
    NBPStateLabelController* label(int index) const;
    int rowCount() const { return static_cast<int>(m_labels.size()); }
    QLabel* header() const { return m_header; }

public slots:
    void clearLabels();

private:
    std::vector<NBPStateLabelController*> m_labels;
    QWidget* m_parent;
    QSpacerItem* m_spacer;
    QPointer<QLabel> m_header;
    QGridLayout* m_grid;
    int m_rows;
    int m_firstRow;
};

#endif
