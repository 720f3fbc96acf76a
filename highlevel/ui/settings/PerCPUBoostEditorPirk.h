#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTEDITORPIRK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTEDITORPIRK_H

#include "highlevel/ui/settings/PerCPUBoostEditorSornPirk.h"

namespace Ui {
class PerCPUBoostEditorPirkClass;
}

// The per-CPU boost editor of Pirk, on its own form.
class PerCPUBoostEditorPirk : public PerCPUBoostEditorSornPirk
{
    Q_OBJECT

public:
    PerCPUBoostEditorPirk(QWidget* parent, CPUBoostSettings* model, const CPU* cpu);
    ~PerCPUBoostEditorPirk() override;

private:
    Ui::PerCPUBoostEditorPirkClass* m_ui;
};

#endif
