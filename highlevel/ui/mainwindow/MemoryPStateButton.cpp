/*
 * Shows one memory P-state as a grid button whose colour follows the column's broadcasts.
 */
#include "highlevel/ui/mainwindow/MemoryPStateButton.h"

#include "features/MemoryPState.h"
#include "highlevel/ui/mainwindow/MemoryPStatePopupController.h"

MemoryPStateButton::MemoryPStateButton(MemoryPState* pstate, QWidget* parent)
    : StateButton(QString::fromStdString(pstate->name()), parent),
      m_pstate(pstate)
{
}

MemoryPStatePopupController* MemoryPStateButton::popup() const
{
    // The cast holds because makePopup() creates this type.
    return static_cast<MemoryPStatePopupController*>(popupWidget());
}

QWidget* MemoryPStateButton::makePopup()
{
    return new MemoryPStatePopupController(this);
}

// Nothing reports a failed memory transition, so the resting colour always follows.
void MemoryPStateButton::currentMemoryPStateChanged(MemoryPState* current)
{
    // Compared by value, so another object describing the same P-state matches; null gives the
    // inactive colour.
    showCurrent(current && *current == *m_pstate, m_colors.inactive);
}
