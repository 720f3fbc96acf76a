#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTEDITORVESK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTEDITORVESK_H

#include "highlevel/ui/settings/PerCPUBoostEditor.h"

class CPUBoostSettings;
class CPUBoostSettingsVesk;

namespace Ui {
class PerCPUBoostEditorVeskClass;
}

// CpbDis (C001_0015[25]) of one CPU on Vesk, as the boost model holds it.
class PerCPUBoostEditorVesk : public PerCPUBoostEditor
{
    Q_OBJECT

public:
    PerCPUBoostEditorVesk(QWidget* parent, CPUBoostSettings* model, const CPU* cpu);
    ~PerCPUBoostEditorVesk() override;

    // Writes the shown box into the model for the given CPU (not necessarily the own one).
    void applyTo(const CPU* cpu) override;
    // Shows the model's value for the own CPU.
    void refresh() override;

private:
    const CPU* m_cpu;
    CPUBoostSettingsVesk* m_model;
    Ui::PerCPUBoostEditorVeskClass* m_ui;
};

#endif
