/*
 * Fills column 0 of a grid with a header, row labels and a spacer, and takes them out again.
 * place() takes over the labels, which clearLabels() deletes; header and spacer are reused by the
 * next placement.
 */
#include "highlevel/ui/mainwindow/LabelColumn.h"

#include <QGridLayout>
#include <QSpacerItem>

LabelColumn::LabelColumn(QObject* parent)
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

LabelColumn::~LabelColumn()
{
    clearLabels();
    // The spacer belongs to no layout once cleared; the header is a child of the frame,
    // which may have deleted it already.
    delete m_spacer;
    delete m_header.data();
}

void LabelColumn::place(const std::vector<QWidget*>& labels, QGridLayout* grid, int firstRow)
{
    m_grid = grid;
    m_rows = static_cast<int>(labels.size());
    m_firstRow = firstRow;
    grid->addWidget(m_header, firstRow, 0);
    m_header->show();
    int row = firstRow + 1;
    for (QWidget* label : labels) {
        grid->addWidget(label, row++, 0);
        m_labels.push_back(label);
        label->show();
    }
    // With firstRow 2 and three labels, the header is in row 2, the labels in 3 to 5 and the
    // spacer in 6.
    grid->addItem(m_spacer, firstRow + 1 + m_rows, 0, 1, 1);
}

void LabelColumn::clearLabels()
{
    for (QWidget* label : m_labels) {
        label->hide();
        if (m_grid)
            m_grid->removeWidget(label);
        label->setParent(nullptr);
        delete label;
    }
    m_labels.clear();
    if (m_grid) {
        // Gives the spacer back to this class; left in the layout, it would be deleted there as
        // well.
        m_grid->removeItem(m_spacer);
        if (m_header)
            m_grid->removeWidget(m_header);
    }
    // Makes a repeated call, such as the destructor's, find nothing to undo.
    m_grid = nullptr;
}
