/*
 * Builds the Sorn form and hands its boxes to the shared base class.
 */
#include "highlevel/ui/settings/PerCPUBoostEditorSorn.h"

#include "ui_PerCPUBoostEditorSorn.h"

PerCPUBoostEditorSorn::PerCPUBoostEditorSorn(QWidget* parent, CPUBoostSettings* model, const CPU* cpu)
    : PerCPUBoostEditorSornPirk(parent, model, cpu), m_ui(new Ui::PerCPUBoostEditorSornClass)
{
    m_ui->setupUi(this);
    // Follows setupUi, which creates the boxes formOf picks out.
    setUp(formOf(m_ui));
}

PerCPUBoostEditorSorn::~PerCPUBoostEditorSorn()
{
    delete m_ui;
}
