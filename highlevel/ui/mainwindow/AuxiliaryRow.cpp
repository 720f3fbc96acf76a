/*
 * Gives the refresh, run and configuration slots empty defaults, so a row overrides only those it
 * needs.
 */
#include "highlevel/ui/mainwindow/AuxiliaryRow.h"

AuxiliaryRow::AuxiliaryRow(QWidget* parent)
    : QWidget(parent)
{
}

AuxiliaryRow::~AuxiliaryRow() = default;

void AuxiliaryRow::onUpdate()
{
}

void AuxiliaryRow::onExecuteAll()
{
}

void AuxiliaryRow::onStopAll()
{
}

void AuxiliaryRow::onConfigChanged()
{
}
