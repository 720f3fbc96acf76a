#include "highlevel/ui/mainwindow/MemoryPStateButton.h"

#include "features/MemoryPState.h"
#include "highlevel/ui/mainwindow/MemoryPStatePopupController.h"

#include <QPainter>

MemoryPStateButton::MemoryPStateButton(MemoryPState* pstate, QWidget* parent)
    : QAbstractButton(parent),
      m_pstate(pstate),
      m_popup(nullptr),
      m_activeColor(Qt::green),
      m_inactiveColor(Qt::white),
      m_caption(QString::fromStdString(pstate->name()))
{
    setMinimumSize(20, 20);
    setMouseTracking(true);
    setAutoFillBackground(true);
    setColor(m_inactiveColor);
    setFocusPolicy(Qt::NoFocus);
    m_popup = new MemoryPStatePopupController(this);
    m_popup->hide();
}

QColor MemoryPStateButton::color() const
{
    return palette().color(QPalette::Window);
}

void MemoryPStateButton::setColor(const QColor& color)
{
    QPalette copy = palette();
    copy.setColor(QPalette::Window, color);
    setPalette(copy);
}

void MemoryPStateButton::currentMemoryPStateChanged(MemoryPState* current)
{
    setColor(current && *current == *m_pstate ? m_activeColor : m_inactiveColor);
}

void MemoryPStateButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QBrush(palette().color(QPalette::Window)));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, m_caption);
}

// The pop-up stays hidden (it has nothing to show); hovering lights the row label.
void MemoryPStateButton::enterEvent(QEvent* event)
{
    emit mouseEntered();
    repaint();
    QAbstractButton::enterEvent(event);
}

void MemoryPStateButton::leaveEvent(QEvent* event)
{
    m_popup->hide();
    emit mouseLeft();
    repaint();
    QAbstractButton::leaveEvent(event);
}
