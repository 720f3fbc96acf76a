#include "highlevel/ui/settings/PerCPUBoostConfigControllerPirk.h"

#include "highlevel/ui/settings/PerCPUBoostEditorPirk.h"

namespace {

PerCPUBoostEditorSornPirk* newEditor(QWidget* parent, CPUBoostSettings* model, const CPU* cpu)
{
    return new PerCPUBoostEditorPirk(parent, model, cpu);
}

} // namespace

PerCPUBoostConfigControllerPirk::PerCPUBoostConfigControllerPirk(SystemAccessor* systemAccessor, QWidget* parent)
    : PerCPUBoostConfigControllerSornPirk(systemAccessor, parent, "PerCPUBoostEditorPirk")
{
    makeEditors(parent, &newEditor);
}
