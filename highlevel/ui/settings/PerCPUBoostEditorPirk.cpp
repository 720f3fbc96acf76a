/*
 * Builds the Pirk form and hands its boxes to the shared base class.
 */
#include "highlevel/ui/settings/PerCPUBoostEditorPirk.h"

#include "ui_PerCPUBoostEditorPirk.h"

PerCPUBoostEditorPirk::PerCPUBoostEditorPirk(QWidget* parent, CPUBoostSettings* model, const CPU* cpu)
    : PerCPUBoostEditorSornPirk(parent, model, cpu), m_ui(new Ui::PerCPUBoostEditorPirkClass)
{
    m_ui->setupUi(this);
    // Follows setupUi, which creates the boxes formOf picks out.
    setUp(formOf(m_ui));
}

PerCPUBoostEditorPirk::~PerCPUBoostEditorPirk()
{
    delete m_ui;
}
