#include "highlevel/ui/settings/PerCPUBoostConfigControllerCadi.h"

#include "app/FamilyFactory.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsParams.h"
#include "highlevel/ui/settings/PerCPUBoostEditorCadi.h"
#include "lowlevel/CPU.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"

#include <QHBoxLayout>
#include <QStackedWidget>

#include <stdexcept>

PerCPUBoostConfigControllerCadi::PerCPUBoostConfigControllerCadi(SystemAccessor* systemAccessor, QWidget* parent)
    : PerCPUBoostConfigController(parent), m_systemAccessor(systemAccessor), m_stack(new QStackedWidget(this)),
      m_model(FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(
          *systemAccessor, CPUBoostSettingsParams{systemAccessor}))
{
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    const CPUTopology::CPUs& cpus = systemAccessor->topology()->cpus();
    for (const CPU* cpu : cpus) {
        PerCPUBoostEditorCadi* editor = new PerCPUBoostEditorCadi(parent, m_model, cpu);
        m_editors[keyOf(*cpu)] = editor;
        m_stack->addWidget(editor);
    }
    if (!cpus.empty())
        m_stack->setCurrentWidget(m_editors[keyOf(*cpus.front())]);
}

PerCPUBoostConfigControllerCadi::Key PerCPUBoostConfigControllerCadi::keyOf(const CPU& cpu)
{
    return Key(cpu.node ? unsigned(cpu.node->id) : 0u, unsigned(cpu.coreId));
}

void PerCPUBoostConfigControllerCadi::onSave(CPUTopology::CPUs& cpus)
{
    PerCPUBoostEditorCadi* editor = qobject_cast<PerCPUBoostEditorCadi*>(m_stack->currentWidget());
    if (!editor)
        throw std::runtime_error("No PerCPUBoostEditor on Widget Stack");
    for (const CPU* cpu : cpus)
        editor->applyTo(cpu);
    m_model->writeCoreBoost();
    m_model->readCoreBoost();
    refreshAll();
}

void PerCPUBoostConfigControllerCadi::onCancel()
{
    m_model->readCoreBoost();
    refreshAll();
}

void PerCPUBoostConfigControllerCadi::onCPUSelected(const CPU* cpu)
{
    if (!cpu)
        return;
    std::map<Key, QWidget*>::const_iterator it = m_editors.find(keyOf(*cpu));
    if (it != m_editors.end())
        m_stack->setCurrentWidget(it->second);
}

void PerCPUBoostConfigControllerCadi::onConfigLoaded()
{
    refreshAll();
}

void PerCPUBoostConfigControllerCadi::boostLock(bool) {}

void PerCPUBoostConfigControllerCadi::AutoMode(bool) {}

void PerCPUBoostConfigControllerCadi::onUpdateCPUs()
{
    refreshAll();
}

void PerCPUBoostConfigControllerCadi::refreshAll()
{
    for (const auto& entry : m_editors)
        static_cast<PerCPUBoostEditorCadi*>(entry.second)->refresh();
}
