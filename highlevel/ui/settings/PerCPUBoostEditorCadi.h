#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTEDITORCADI_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTEDITORCADI_H

#include "highlevel/ui/settings/PerCPUBoostEditor.h"

class CPUBoostSettings;
class CPUBoostSettingsCadi;

namespace Ui {
class PerCPUBoostEditorCadiClassClass;
}

// CpbDis (C001_0015[25]) of one CPU on Cadi, as the boost model holds it.
class PerCPUBoostEditorCadi : public PerCPUBoostEditor
{
    Q_OBJECT

public:
    PerCPUBoostEditorCadi(QWidget* parent, CPUBoostSettings* model, const CPU* cpu);
    ~PerCPUBoostEditorCadi() override;

    // Writes the shown box into the model for the given CPU (not necessarily the own one).
    void applyTo(const CPU* cpu) override;
    // Shows the model's value for the own CPU.
    void refresh() override;

private:
    const CPU* m_cpu;
    CPUBoostSettingsCadi* m_model;
    Ui::PerCPUBoostEditorCadiClassClass* m_ui;
};

#endif
