/*
 * Clicks, colour choice and painting meet in one stored colour: a valid choice passes through
 * setColor, which stores it, schedules a repaint and then notifies receivers.
 */
#include "highlevel/ui/settings/ColorSwatch.h"

#include "highlevel/ui/MessageBoxes.h"

#include <QPainter>

namespace {
constexpr int MINIMUM_SIDE = 20;
}

ColorSwatch::ColorSwatch(const QColor& color, QWidget* parent)
    : QAbstractButton(parent), m_color(color)
{
    setMinimumSize(MINIMUM_SIDE, MINIMUM_SIDE);
    connect(this, SIGNAL(clicked()), this, SLOT(showDialog()));
}

// Repainted at once, so the swatch never shows a colour it no longer holds.
void ColorSwatch::setColor(const QColor& color)
{
    m_color = color;
    update();
    emit colorChanged(m_color);
}

void ColorSwatch::showDialog()
{
    MessageBoxes::guarded(this, [this] {
        const QColor chosen = MessageBoxes::getColor(m_color, this);
        // An invalid colour keeps the old one and emits nothing.
        if (chosen.isValid())
            setColor(chosen);
    });
}

// QAbstractButton leaves painting to its subclass, so no text or focus mark appears.
void ColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QBrush(m_color, Qt::SolidPattern));
}
