/*
 * Hands the parent to QWidget; reading and writing bits is left to subclasses.
 */
#include "highlevel/ui/settings/PerCPUBoostEditor.h"

PerCPUBoostEditor::PerCPUBoostEditor(QWidget* parent) : QWidget(parent)
{
}
