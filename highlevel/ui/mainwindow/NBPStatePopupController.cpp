/*
 * Builds a bare 400 by 300 widget with a name and title; setNBPState leaves it unchanged.
 */
#include "highlevel/ui/mainwindow/NBPStatePopupController.h"

NBPStatePopupController::NBPStatePopupController(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("NBPStatePopupControllerClass"));
    resize(400, 300);
    setWindowTitle(QStringLiteral("NBPStatePopupController"));
}

void NBPStatePopupController::setNBPState(NBPState*)
{
}
