#include "highlevel/ui/settings/PerCPUBoostConfigControllerVesk.h"

#include "app/FamilyFactory.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsParams.h"
#include "highlevel/ui/settings/PerCPUBoostEditorVesk.h"
#include "lowlevel/CPU.h"
#include "lowlevel/SystemAccessor.h"

#include <QHBoxLayout>
#include <QStackedWidget>

#include <stdexcept>

PerCPUBoostConfigControllerVesk::PerCPUBoostConfigControllerVesk(SystemAccessor* systemAccessor, QWidget* parent)
    : PerCPUBoostConfigController(parent), m_systemAccessor(systemAccessor), m_stack(new QStackedWidget(this)),
      m_model(FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(
          *systemAccessor, CPUBoostSettingsParams{systemAccessor}))
{
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    const CPUTopology::CPUs& cpus = systemAccessor->topology()->cpus();
    for (const CPU* cpu : cpus) {
        PerCPUBoostEditorVesk* editor = new PerCPUBoostEditorVesk(parent, m_model, cpu);
        m_editors[cpu->apicId] = editor;
        m_stack->addWidget(editor);
    }
    if (!cpus.empty())
        m_stack->setCurrentWidget(m_editors[cpus.front()->apicId]);
}

void PerCPUBoostConfigControllerVesk::onSave(CPUTopology::CPUs& cpus)
{
    PerCPUBoostEditorVesk* editor = qobject_cast<PerCPUBoostEditorVesk*>(m_stack->currentWidget());
    if (!editor)
        throw std::runtime_error("No PerCPUBoostEditor on Widget Stack");
    for (const CPU* cpu : cpus)
        editor->applyTo(cpu);
    m_model->writeCoreBoost();
    m_model->readCoreBoost();
    refreshAll();
}

void PerCPUBoostConfigControllerVesk::onCancel()
{
    m_model->readCoreBoost();
    refreshAll();
}

void PerCPUBoostConfigControllerVesk::onCPUSelected(const CPU* cpu)
{
    if (!cpu)
        return;
    std::map<int, QWidget*>::const_iterator it = m_editors.find(cpu->apicId);
    if (it != m_editors.end())
        m_stack->setCurrentWidget(it->second);
}

void PerCPUBoostConfigControllerVesk::onConfigLoaded()
{
    refreshAll();
}

void PerCPUBoostConfigControllerVesk::boostLock(bool) {}

void PerCPUBoostConfigControllerVesk::AutoMode(bool) {}

void PerCPUBoostConfigControllerVesk::onUpdateCPUs()
{
    refreshAll();
}

void PerCPUBoostConfigControllerVesk::refreshAll()
{
    for (const auto& entry : m_editors)
        static_cast<PerCPUBoostEditorVesk*>(entry.second)->refresh();
}
