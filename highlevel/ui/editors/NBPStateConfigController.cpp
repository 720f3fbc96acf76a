/*
 * Base of the NB pages; its stored configuration check covers the threshold that does not depend
 * on the family's tables.
 */
#include "highlevel/ui/editors/NBPStateConfigController.h"

#include "highlevel/ui/editors/NBNodeSettings.h"

NBPStateConfigController::NBPStateConfigController(QWidget* parent) : QWidget(parent)
{
}

void NBPStateConfigController::checkStoredConfiguration()
{
    nbkeys::checkCoreThreshold();
}
