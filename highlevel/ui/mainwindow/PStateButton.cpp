#include "highlevel/ui/mainwindow/PStateButton.h"

#include "app/Configuration.h"
#include "highlevel/ui/mainwindow/PStatePopupController.h"
#include "lowlevel/CPU.h"
#include "pstates/CorePState.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

namespace
{
const QPoint POPUP_OFFSET(10, 10);

QColor configuredColor(int apicId, const char* key)
{
    return Configuration::instance()
        .child("cpuSettings")
        .child("colors")
        .child("CPU" + std::to_string(apicId))
        .child(key)
        .getValue<QColor>();
}
}

PStateButton::PStateButton(CorePState* pstate, QWidget* parent)
    : QAbstractButton(parent),
      m_pstate(pstate),
      m_popup(nullptr),
      m_activeColor(Qt::green),
      m_inactiveColor(Qt::white),
      m_errorColor(Qt::red),
      m_disabledColor(Qt::gray),
      m_failed(false)
{
    if (pstate->hardwareIndex() >= 0) {
        m_caption = pstate->isBoosted() ? QStringLiteral("Pb%1").arg(pstate->hardwareIndex())
                                        : QStringLiteral("P%1").arg(pstate->softwareIndex());
    }
    setMinimumSize(20, 20);
    setMouseTracking(true);
    setAutoFillBackground(true);
    setColor(restingColor());
    setFocusPolicy(Qt::NoFocus);
    connect(this, SIGNAL(clicked()), this, SLOT(onClicked()));
}

PStatePopupController* PStateButton::popup() const
{
    if (!m_popup) {
        m_popup = new PStatePopupController(const_cast<PStateButton*>(this));
        m_popup->hide();
        m_popup->setPState(m_pstate, 0);
    }
    return m_popup;
}

QColor PStateButton::color() const
{
    return m_color;
}

// Every refresh tick sets the colour of every button, and a changed one is only repainted:
// the colour is the button's own, not its palette's, whose change would cost a palette
// resolve and a change event per button on every tick that lights another state.
void PStateButton::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QColor PStateButton::restingColor() const
{
    return m_pstate->isEnabled() ? m_inactiveColor : m_disabledColor;
}

bool PStateButton::isOwn(CorePState* other) const
{
    return other && *other == *m_pstate;
}

void PStateButton::onClicked()
{
    emit pstateClicked(m_pstate);
}

void PStateButton::currentPStateChanged(CorePState* current)
{
    if (isOwn(current)) {
        setColor(m_activeColor);
        m_failed = false;
    } else if (!m_failed) {
        setColor(restingColor());
    }
}

void PStateButton::pstateFailed(CorePState* target)
{
    if (isOwn(target)) {
        setColor(m_errorColor);
        m_failed = true;
    } else {
        setColor(restingColor());
    }
}

void PStateButton::refreshColors()
{
    int apicId = m_pstate->cpus().front()->apicId;
    m_activeColor = configuredColor(apicId, "activeColor");
    m_inactiveColor = configuredColor(apicId, "inactiveColor");
    m_errorColor = configuredColor(apicId, "errorColor");
    m_disabledColor = configuredColor(apicId, "disabledColor");
    if (!m_pstate->isEnabled())
        setColor(m_disabledColor);
}

void PStateButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QBrush(m_color));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, m_caption);
}

void PStateButton::enterEvent(QEvent* event)
{
    popup()->move(QCursor::pos() + POPUP_OFFSET);
    m_popup->show();
    emit mouseEntered();
    repaint();
    QAbstractButton::enterEvent(event);
}

void PStateButton::leaveEvent(QEvent* event)
{
    if (m_popup)
        m_popup->hide();
    emit mouseLeft();
    repaint();
    QAbstractButton::leaveEvent(event);
}

void PStateButton::mouseMoveEvent(QMouseEvent* event)
{
    if (m_popup)
        m_popup->move(event->globalPos() + POPUP_OFFSET);
    QAbstractButton::mouseMoveEvent(event);
}
