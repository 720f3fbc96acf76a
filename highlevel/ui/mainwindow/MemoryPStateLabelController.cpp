/*
 * Builds a memory row label from the P-state's frequency, cut to a whole number; pstate must not
 * be null.
 */
#include "highlevel/ui/mainwindow/MemoryPStateLabelController.h"

#include "features/MemoryPState.h"

MemoryPStateLabelController::MemoryPStateLabelController(MemoryPState* pstate, QWidget* parent)
    : RowLabel(QStringLiteral("MemoryPStateLabelController"), QSize(121, 18),
               static_cast<int>(pstate->frequency()), parent)
{
}
