#include "highlevel/ui/editors/NBPStateConfigController.h"

NBPStateConfigController::NBPStateConfigController(QWidget* parent) : QWidget(parent)
{
}
