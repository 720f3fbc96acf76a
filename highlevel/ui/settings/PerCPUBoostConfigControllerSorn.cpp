#include "highlevel/ui/settings/PerCPUBoostConfigControllerSorn.h"

#include "highlevel/ui/settings/PerCPUBoostEditorSorn.h"

namespace {

PerCPUBoostEditorSornPirk* newEditor(QWidget* parent, CPUBoostSettings* model, const CPU* cpu)
{
    return new PerCPUBoostEditorSorn(parent, model, cpu);
}

} // namespace

PerCPUBoostConfigControllerSorn::PerCPUBoostConfigControllerSorn(SystemAccessor* systemAccessor, QWidget* parent)
    : PerCPUBoostConfigControllerSornPirk(systemAccessor, parent, "PerCPUBoostEditorSorn")
{
    makeEditors(parent, &newEditor);
}
