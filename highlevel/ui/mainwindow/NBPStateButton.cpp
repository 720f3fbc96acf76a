/*
 * Shows one NB P-state as a clickable button. A click only emits the P-state; the column performs
 * the transition and answers with signals that recolour the button.
 */
#include "highlevel/ui/mainwindow/NBPStateButton.h"

#include "features/NBPState.h"
#include "highlevel/ui/mainwindow/NBPStatePopupController.h"

NBPStateButton::NBPStateButton(NBPState* pstate, QWidget* parent)
    : StateButton(QString::fromStdString(pstate->name()), parent),
      m_pstate(pstate)
{
    connect(this, SIGNAL(clicked()), this, SLOT(onClicked()));
}

QSize NBPStateButton::sizeHint() const
{
    // Half the margin falls on each side. A 40 pixel caption with 7 pixel average characters and
    // height 15 gives 54 by 15; a minimum size of 60 by 10 raises that to 60 by 15.
    const int margin = 2 * fontMetrics().averageCharWidth();
    return QSize(fontMetrics().horizontalAdvance(caption()) + margin, fontMetrics().height())
        .expandedTo(minimumSize());
}

QSize NBPStateButton::minimumSizeHint() const
{
    return sizeHint();
}

NBPStatePopupController* NBPStateButton::popup() const
{
    return static_cast<NBPStatePopupController*>(popupWidget());
}

QWidget* NBPStateButton::makePopup()
{
    return new NBPStatePopupController(this);
}

bool NBPStateButton::isOwn(NBPState* other) const
{
    // Compared by value, because the column sends a clone of the current P-state. Null matches no
    // button.
    return other && *other == *m_pstate;
}

void NBPStateButton::onClicked()
{
    emit nbpstateClicked(m_pstate);
}

// NB P-states are never disabled: the resting colour is the inactive one.
void NBPStateButton::currentNBPStateChanged(NBPState* current)
{
    showCurrent(isOwn(current), m_colors.inactive);
}

// Unlike a core column, the other buttons keep their colours until the next refresh.
void NBPStateButton::nbpstateFailed(NBPState* target)
{
    if (isOwn(target))
        showFailed();
}

void NBPStateButton::refreshColors()
{
}
