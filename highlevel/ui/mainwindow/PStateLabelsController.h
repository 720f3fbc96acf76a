#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_PSTATELABELSCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_PSTATELABELSCONTROLLER_H

#include <QObject>
#include <QLabel>
#include <QPointer>
#include <QString>

#include <map>
#include <vector>

class PStateLabelController;
class PStateOrderedSet;
class QGridLayout;
class QLabel;
class QSpacerItem;
class QWidget;

// The label column at the left of a band of core columns: the header, one label per
// P-state row and the labels of the auxiliary rows. Its parent is the frame holding the
// grid, which also parents every label made here.
class PStateLabelsController : public QObject
{
    Q_OBJECT

public:
    explicit PStateLabelsController(QObject* parent);
    ~PStateLabelsController() override;

    void addToGrid(PStateOrderedSet* pstates, QGridLayout* grid, int firstRow);
    PStateLabelController* label(int row) const;
    void setAuxRowLabel(int kind, const QString& text);

    int rowCount() const { return static_cast<int>(m_labels.size()); }
    QLabel* header() const { return m_header; }
    QLabel* auxRowLabel(int kind) const;

public slots:
    void clearLabels();

private:
    int auxRow(int kind) const;

    std::vector<PStateLabelController*> m_labels;
    std::map<int, QLabel*> m_auxLabels;
    QWidget* m_parent;
    QSpacerItem* m_spacer;
    QPointer<QLabel> m_header;
    QGridLayout* m_grid;
    int m_rows;
    int m_firstRow;
};

#endif
