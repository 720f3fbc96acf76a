/*
 * Creates the row labels for a band of the P-state grid and takes them out again before the grid
 * is replaced. addToGrid fixes the grid, the first row and the row count, from which the auxiliary
 * rows are then worked out. clearLabels deletes the row and auxiliary labels but keeps the header
 * and spacer for the next placement. It must run before the grid is deleted and before another
 * addToGrid, which appends to the labels already held.
 */
#include "highlevel/ui/mainwindow/PStateLabelsController.h"

#include "highlevel/ui/mainwindow/PStateLabelController.h"
#include "transition/PStateOrderedSet.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>

PStateLabelsController::PStateLabelsController(QObject* parent)
    : QObject(parent),
      m_parent(qobject_cast<QWidget*>(parent)),
      m_spacer(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum)),
      m_header(new QLabel(QStringLiteral("CPU (APIC ID):"), m_parent)),
      m_grid(nullptr),
      m_rows(0),
      m_firstRow(0)
{
    m_header->setAlignment(Qt::AlignRight | Qt::AlignTop);
}

PStateLabelsController::~PStateLabelsController()
{
    clearLabels();
    // The spacer belongs to no layout once cleared; the header is a child of the frame,
    // which may have deleted it already.
    delete m_spacer;
    delete m_header.data();
}

// With firstRow 0 and 5 P-states, the header is in row 1, the labels are in rows 3 to 7 and the
// spacer is in row 9. Rows 0, 2, 8 and 10 are left for the auxiliary kinds.
void PStateLabelsController::addToGrid(PStateOrderedSet* pstates, QGridLayout* grid, int firstRow)
{
    m_grid = grid;
    m_rows = static_cast<int>(pstates->size());
    m_firstRow = firstRow;
    grid->addWidget(m_header, firstRow + 1, 0);
    m_header->show();
    int i = 0;
    for (PState* pstate : *pstates) {
        PStateLabelController* label = new PStateLabelController(pstate, m_parent);
        grid->addWidget(label, firstRow + 3 + i, 0);
        m_labels.push_back(label);
        label->show();
        ++i;
    }
    grid->addItem(m_spacer, firstRow + m_rows + 4, 0, 1, 1);
}

PStateLabelController* PStateLabelsController::label(int row) const
{
    // A row outside the labels held throws std::out_of_range; a negative one becomes a huge index
    // and throws too.
    return m_labels.at(static_cast<size_t>(row));
}

QLabel* PStateLabelsController::auxRowLabel(int kind) const
{
    std::map<int, QLabel*>::const_iterator it = m_auxLabels.find(kind);
    return it == m_auxLabels.end() ? nullptr : it->second;
}

int PStateLabelsController::auxRow(int kind) const
{
    switch (kind) {
    case 0:
        return m_firstRow;
    case 1:
        return m_firstRow + 2;
    case 2:
        return m_firstRow + m_rows + 3;
    default:
        return m_firstRow + m_rows + 5;
    }
}

// An existing label of this kind only gets the new text. A new one is placed only if a grid is
// set, and addToGrid does not place labels made earlier, so addToGrid comes first.
void PStateLabelsController::setAuxRowLabel(int kind, const QString& text)
{
    QLabel* existing = auxRowLabel(kind);
    if (existing) {
        existing->setText(text);
        return;
    }
    QLabel* label = new QLabel(text, m_parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_auxLabels[kind] = label;
    if (m_grid)
        m_grid->addWidget(label, auxRow(kind), 0);
    label->show();
}

void PStateLabelsController::clearLabels()
{
    for (PStateLabelController* label : m_labels) {
        label->hide();
        if (m_grid)
            m_grid->removeWidget(label);
        label->setParent(nullptr);
        delete label;
    }
    m_labels.clear();
    for (std::map<int, QLabel*>::value_type& entry : m_auxLabels) {
        entry.second->hide();
        if (m_grid)
            m_grid->removeWidget(entry.second);
        entry.second->setParent(nullptr);
        delete entry.second;
    }
    m_auxLabels.clear();
    if (m_grid) {
        // removeItem hands the spacer back without deleting it; left in the grid, it would be
        // deleted along with the grid.
        m_grid->removeItem(m_spacer);
        if (m_header)
            m_grid->removeWidget(m_header);
    }
    // The grid is replaced at every relayout; forget it until the next placement.
    m_grid = nullptr;
}
