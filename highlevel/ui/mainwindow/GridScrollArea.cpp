#include "highlevel/ui/mainwindow/GridScrollArea.h"

#include <QScrollBar>

GridScrollArea::GridScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("m_gridScrollArea"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void GridScrollArea::setLimit(const QSize& limit)
{
    m_limit = limit.isEmpty() ? QSize() : limit;
    updateGeometry();
}

QSize GridScrollArea::wholeSize() const
{
    const int frame = 2 * frameWidth();
    const QSize content = widget() ? widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) : QSize(0, 0);
    return content + QSize(frame, frame);
}

// A bar needed in one direction takes room from the other; the hint leaves that room, so
// that a grid cut only in height never needs a horizontal bar.
QSize GridScrollArea::sizeHint() const
{
    const QSize whole = wholeSize();
    if (!isLimited())
        return whole;
    QSize hint = whole.boundedTo(m_limit);
    if (whole.height() > m_limit.height())
        hint.rwidth() = qMin(whole.width() + verticalScrollBar()->sizeHint().width(), m_limit.width());
    if (whole.width() > m_limit.width())
        hint.rheight() = qMin(whole.height() + horizontalScrollBar()->sizeHint().height(), m_limit.height());
    return hint;
}

QSize GridScrollArea::minimumSizeHint() const
{
    if (!isLimited())
        return wholeSize();
    return QScrollArea::minimumSizeHint();
}
