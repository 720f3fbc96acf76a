#include "highlevel/ui/mainwindow/StateButton.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

namespace
{
const QPoint POPUP_OFFSET(10, 10);
const int MINIMUM_SIDE = 20;
}

StateButton::StateButton(const QString& caption, QWidget* parent)
    : QAbstractButton(parent),
      m_caption(caption),
      m_color(m_colors.inactive),
      m_failed(false),
      m_popup(nullptr)
{
    setMinimumSize(MINIMUM_SIDE, MINIMUM_SIDE);
    setMouseTracking(true);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
}

// Every refresh tick sets the colour of every button, and a changed one is only repainted:
// the colour is the button's own, not its palette's, whose change would cost a palette
// resolve and a change event per button on every tick that lights another state.
void StateButton::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void StateButton::showCurrent(bool own, const QColor& resting)
{
    if (own) {
        setColor(m_colors.active);
        m_failed = false;
    } else if (!m_failed) {
        setColor(resting);
    }
}

void StateButton::showFailed()
{
    setColor(m_colors.error);
    m_failed = true;
}

QWidget* StateButton::popupWidget() const
{
    if (!m_popup) {
        m_popup = const_cast<StateButton*>(this)->makePopup();
        m_popup->hide();
    }
    return m_popup;
}

void StateButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QBrush(m_color));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, m_caption);
}

void StateButton::enterEvent(QEvent* event)
{
    QWidget* popup = popupWidget();
    if (showsPopup()) {
        popup->move(QCursor::pos() + POPUP_OFFSET);
        popup->show();
    }
    emit mouseEntered();
    repaint();
    QAbstractButton::enterEvent(event);
}

void StateButton::leaveEvent(QEvent* event)
{
    if (m_popup)
        m_popup->hide();
    emit mouseLeft();
    repaint();
    QAbstractButton::leaveEvent(event);
}

void StateButton::mouseMoveEvent(QMouseEvent* event)
{
    if (m_popup && showsPopup())
        m_popup->move(event->globalPos() + POPUP_OFFSET);
    QAbstractButton::mouseMoveEvent(event);
}
