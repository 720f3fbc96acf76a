#include "highlevel/ui/mainwindow/NBPStateButton.h"

#include "features/NBPState.h"
#include "highlevel/ui/mainwindow/NBPStatePopupController.h"

#include <QPainter>

NBPStateButton::NBPStateButton(NBPState* pstate, QWidget* parent)
    : QAbstractButton(parent),
      m_pstate(pstate),
      m_popup(nullptr),
      m_activeColor(Qt::green),
      m_inactiveColor(Qt::white),
      m_errorColor(Qt::red),
      m_disabledColor(Qt::gray),
      m_failed(false),
      m_caption(QString::fromStdString(pstate->name()))
{
    setMinimumSize(20, 20);
    setMouseTracking(true);
    setAutoFillBackground(true);
    setColor(m_inactiveColor);
    setFocusPolicy(Qt::NoFocus);
    m_popup = new NBPStatePopupController(this);
    m_popup->hide();
    connect(this, SIGNAL(clicked()), this, SLOT(onClicked()));
}

QSize NBPStateButton::sizeHint() const
{
    const int margin = 2 * fontMetrics().averageCharWidth();
    return QSize(fontMetrics().horizontalAdvance(m_caption) + margin, fontMetrics().height()).expandedTo(minimumSize());
}

QSize NBPStateButton::minimumSizeHint() const
{
    return sizeHint();
}

QColor NBPStateButton::color() const
{
    return palette().color(QPalette::Window);
}

void NBPStateButton::setColor(const QColor& color)
{
    QPalette copy = palette();
    copy.setColor(QPalette::Window, color);
    setPalette(copy);
}

bool NBPStateButton::isOwn(NBPState* other) const
{
    return other && *other == *m_pstate;
}

void NBPStateButton::onClicked()
{
    emit nbpstateClicked(m_pstate);
}

void NBPStateButton::currentNBPStateChanged(NBPState* current)
{
    if (isOwn(current)) {
        setColor(m_activeColor);
        m_failed = false;
    } else if (!m_failed) {
        setColor(m_inactiveColor);
    }
}

void NBPStateButton::nbpstateFailed(NBPState* target)
{
    if (isOwn(target)) {
        setColor(m_errorColor);
        m_failed = true;
    }
}

void NBPStateButton::refreshColors()
{
}

void NBPStateButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QBrush(palette().color(QPalette::Window)));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, m_caption);
}

// The pop-up stays hidden (it has nothing to show); hovering lights the row label.
void NBPStateButton::enterEvent(QEvent* event)
{
    emit mouseEntered();
    repaint();
    QAbstractButton::enterEvent(event);
}

void NBPStateButton::leaveEvent(QEvent* event)
{
    m_popup->hide();
    emit mouseLeft();
    repaint();
    QAbstractButton::leaveEvent(event);
}
