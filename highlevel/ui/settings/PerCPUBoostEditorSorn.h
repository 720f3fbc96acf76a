#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTEDITORSORN_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_PERCPUBOOSTEDITORSORN_H

#include "highlevel/ui/settings/PerCPUBoostEditorSornPirk.h"

namespace Ui {
class PerCPUBoostEditorSornClass;
}

// The per-CPU boost editor of Sorn, on its own form.
class PerCPUBoostEditorSorn : public PerCPUBoostEditorSornPirk
{
    Q_OBJECT

public:
    PerCPUBoostEditorSorn(QWidget* parent, CPUBoostSettings* model, const CPU* cpu);
    ~PerCPUBoostEditorSorn() override;

private:
    Ui::PerCPUBoostEditorSornClass* m_ui;
};

#endif
