#include "highlevel/ui/mainwindow/NBPStateLabelsController.h"

#include "features/NBPStateOrderedSet.h"
#include "highlevel/ui/mainwindow/NBPStateLabelController.h"

#include <QGridLayout>
#include <QSpacerItem>

NBPStateLabelsController::NBPStateLabelsController(QObject* parent)
    : QObject(parent),
      m_parent(qobject_cast<QWidget*>(parent)),
      m_spacer(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum)),
      m_header(new QLabel(QStringLiteral("Node (Node ID):"), m_parent)),
      m_grid(nullptr),
      m_rows(0),
      m_firstRow(0)
{
    m_header->setAlignment(Qt::AlignRight | Qt::AlignTop);
}

NBPStateLabelsController::~NBPStateLabelsController()
{
    clearLabels();
    // The spacer belongs to no layout once cleared; the header is a child of the frame,
    // which may have deleted it already.
    delete m_spacer;
    delete m_header.data();
}

void NBPStateLabelsController::addToLayout(NBPStateOrderedSet* pstates, QGridLayout* grid, int firstRow)
{
    m_grid = grid;
    m_rows = static_cast<int>(pstates->size());
    m_firstRow = firstRow;
    grid->addWidget(m_header, firstRow, 0);
    m_header->show();
    int i = 0;
    for (NBPState* pstate : *pstates) {
        NBPStateLabelController* label = new NBPStateLabelController(pstate, m_parent);
        grid->addWidget(label, firstRow + 1 + i, 0);
        m_labels.push_back(label);
        label->show();
        ++i;
    }
    grid->addItem(m_spacer, firstRow + 1 + m_rows, 0, 1, 1);
}

NBPStateLabelController* NBPStateLabelsController::label(int index) const
{
    return m_labels.at(static_cast<size_t>(index));
}

void NBPStateLabelsController::clearLabels()
{
    for (NBPStateLabelController* label : m_labels) {
        label->hide();
        if (m_grid)
            m_grid->removeWidget(label);
        label->setParent(nullptr);
        delete label;
    }
    m_labels.clear();
    if (m_grid) {
        m_grid->removeItem(m_spacer);
        if (m_header)
            m_grid->removeWidget(m_header);
    }
    m_grid = nullptr;
}
