/*
 * Builds an NB row label showing the P-state's frequency, cut to a whole number, and then its
 * voltage.
 */
#include "highlevel/ui/mainwindow/NBPStateLabelController.h"

#include "features/NBPState.h"

NBPStateLabelController::NBPStateLabelController(NBPState* pstate, QWidget* parent)
    : RowLabel(QStringLiteral("NBPStateLabelController"), QSize(107, 16),
               static_cast<int>(pstate->frequency()), parent)
{
    addVoltage(pstate->voltage());
}
