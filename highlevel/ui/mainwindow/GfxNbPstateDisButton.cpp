/*
 * Paints a plain cell whose colour is held in the palette's Window role, shared by the setter, the
 * getter and the painting.
 */
#include "highlevel/ui/mainwindow/GfxNbPstateDisButton.h"

#include <QPainter>

namespace {

constexpr int MINIMUM_SIDE = 20;

} // namespace

GfxNbPstateDisButton::GfxNbPstateDisButton(QWidget* parent)
    : QAbstractButton(parent),
      m_setColor(Qt::green),
      m_clearColor(Qt::white),
      m_setBit22Color(Qt::red)
{
    setMinimumSize(MINIMUM_SIDE, MINIMUM_SIDE);
    setAutoFillBackground(true);
    setColor(m_clearColor);
}

QColor GfxNbPstateDisButton::color() const
{
    return palette().color(QPalette::Window);
}

void GfxNbPstateDisButton::setColor(const QColor& color)
{
    // Changing a copy of the palette keeps its other roles. Setting it back also makes Qt repaint
    // the cell.
    QPalette changed = palette();
    changed.setColor(QPalette::Window, color);
    setPalette(changed);
}

void GfxNbPstateDisButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QBrush(palette().color(QPalette::Window)));
}
