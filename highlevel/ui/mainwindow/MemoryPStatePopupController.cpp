/*
 * Sets up an empty widget with a fixed name, size and title; setting a P-state on it changes
 * nothing.
 */
#include "highlevel/ui/mainwindow/MemoryPStatePopupController.h"

MemoryPStatePopupController::MemoryPStatePopupController(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MemoryPStatePopupControllerClass"));
    resize(400, 300);
    setWindowTitle(QStringLiteral("MemoryPStatePopupController"));
}

void MemoryPStatePopupController::setMemoryPState(MemoryPState*)
{
}
