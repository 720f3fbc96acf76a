/*
 * Moves the CpbDis box between form and boost model: refresh reads the own CPU's bit, applyTo
 * writes the bit of the CPU it is given.
 */
#include "highlevel/ui/settings/PerCPUBoostEditorVesk.h"

#include "ui_PerCPUBoostEditorVesk.h"

#include "features/CPUBoostSettingsVesk.h"

// The model must be a CPUBoostSettingsVesk, since the cast gives null for another type.
PerCPUBoostEditorVesk::PerCPUBoostEditorVesk(QWidget* parent, CPUBoostSettings* model, const CPU* cpu)
    : PerCPUBoostEditor(parent), m_cpu(cpu), m_model(dynamic_cast<CPUBoostSettingsVesk*>(model)),
      m_ui(new Ui::PerCPUBoostEditorVeskClass)
{
    m_ui->setupUi(this);
    refresh();
}

PerCPUBoostEditorVesk::~PerCPUBoostEditorVesk()
{
    delete m_ui;
}

void PerCPUBoostEditorVesk::applyTo(const CPU* cpu)
{
    m_model->setCpbDis(*cpu, m_ui->m_CpbDisCheck->isChecked());
}

void PerCPUBoostEditorVesk::refresh()
{
    m_ui->m_CpbDisCheck->setChecked(m_model->cpbDis(*m_cpu));
}
