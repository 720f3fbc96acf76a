/*
 * Supplies the QObject parent hand-over and destructor that family controllers share.
 */
#include "highlevel/ui/sysinfo/CPUInfoController.h"

CPUInfoController::CPUInfoController(QObject* parent)
    : QObject(parent)
{
}

CPUInfoController::~CPUInfoController() = default;
