/*
 * Passes the parent on to QWidget, which then owns the page.
 */
#include "highlevel/ui/settings/TransitionSettingsController.h"

TransitionSettingsController::TransitionSettingsController(QWidget* parent) : QWidget(parent)
{
}
