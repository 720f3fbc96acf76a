/*
 * Hands the parent to QWidget; the page's behaviour comes from subclasses.
 */
#include "highlevel/ui/settings/PerCPUBoostConfigController.h"

PerCPUBoostConfigController::PerCPUBoostConfigController(QWidget* parent) : QWidget(parent)
{
}
