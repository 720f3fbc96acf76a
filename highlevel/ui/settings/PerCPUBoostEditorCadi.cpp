/*
 * Moves the CpbDis box between form and boost model: refresh reads the own CPU's bit, applyTo
 * writes the bit of the CPU it is given.
 */
#include "highlevel/ui/settings/PerCPUBoostEditorCadi.h"

#include "ui_PerCPUBoostEditorCadi.h"

#include "features/CPUBoostSettingsCadi.h"

// The model must be a CPUBoostSettingsCadi, since the cast gives null for another type.
PerCPUBoostEditorCadi::PerCPUBoostEditorCadi(QWidget* parent, CPUBoostSettings* model, const CPU* cpu)
    : PerCPUBoostEditor(parent), m_cpu(cpu), m_model(dynamic_cast<CPUBoostSettingsCadi*>(model)),
      m_ui(new Ui::PerCPUBoostEditorCadiClassClass)
{
    m_ui->setupUi(this);
    refresh();
}

PerCPUBoostEditorCadi::~PerCPUBoostEditorCadi()
{
    delete m_ui;
}

void PerCPUBoostEditorCadi::applyTo(const CPU* cpu)
{
    m_model->setCpbDis(*cpu, m_ui->m_CpbDisCheck->isChecked());
}

void PerCPUBoostEditorCadi::refresh()
{
    m_ui->m_CpbDisCheck->setChecked(m_model->cpbDis(*m_cpu));
}
