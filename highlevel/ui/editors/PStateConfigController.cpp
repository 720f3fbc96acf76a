/*
 * Hands the parent to QWidget, which deletes the page along with it.
 */
#include "highlevel/ui/editors/PStateConfigController.h"

PStateConfigController::PStateConfigController(QWidget* parent) : QWidget(parent)
{
}
