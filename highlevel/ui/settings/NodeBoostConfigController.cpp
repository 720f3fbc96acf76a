/*
 * Passes the parent on to QWidget; derived pages add everything else.
 */
#include "highlevel/ui/settings/NodeBoostConfigController.h"

NodeBoostConfigController::NodeBoostConfigController(QWidget* parent) : QWidget(parent)
{
}
