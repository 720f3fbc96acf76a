#include "highlevel/ui/settings/PerCPUBoostConfigControllerSornPirk.h"

#include "app/FamilyFactory.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsParams.h"
#include "highlevel/ui/settings/PerCPUBoostEditorSornPirk.h"
#include "lowlevel/CPU.h"
#include "lowlevel/SystemAccessor.h"

#include <QHBoxLayout>
#include <QStackedWidget>

#include <stdexcept>

PerCPUBoostConfigControllerSornPirk::PerCPUBoostConfigControllerSornPirk(SystemAccessor* systemAccessor,
                                                                         QWidget* parent, const char* editorClass)
    : PerCPUBoostConfigController(parent), m_systemAccessor(systemAccessor), m_stack(new QStackedWidget(this)),
      m_model(FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(
          *systemAccessor, CPUBoostSettingsParams{systemAccessor})),
      m_editorClass(editorClass)
{
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
}

void PerCPUBoostConfigControllerSornPirk::makeEditors(QWidget* parent, NewEditor newEditor)
{
    const CPUTopology::CPUs& cpus = m_systemAccessor->topology()->cpus();
    for (const CPU* cpu : cpus) {
        PerCPUBoostEditorSornPirk* editor = newEditor(parent, m_model, cpu);
        m_editors[cpu->apicId] = editor;
        m_stack->addWidget(editor);
    }
    if (!cpus.empty())
        m_stack->setCurrentWidget(m_editors[cpus.front()->apicId]);
}

void PerCPUBoostConfigControllerSornPirk::onSave(CPUTopology::CPUs& cpus)
{
    QWidget* shown = m_stack->currentWidget();
    PerCPUBoostEditorSornPirk* editor =
        shown && shown->inherits(m_editorClass) ? qobject_cast<PerCPUBoostEditorSornPirk*>(shown) : nullptr;
    if (!editor)
        throw std::runtime_error("No PerCPUBoostEditor on Widget Stack");
    for (const CPU* cpu : cpus)
        editor->applyTo(cpu);
    m_model->writeCoreBoost();
    m_model->readCoreBoost();
    refreshAll();
}

void PerCPUBoostConfigControllerSornPirk::onCancel()
{
    m_model->readCoreBoost();
    refreshAll();
}

void PerCPUBoostConfigControllerSornPirk::onCPUSelected(const CPU* cpu)
{
    if (!cpu)
        return;
    std::map<int, QWidget*>::const_iterator it = m_editors.find(cpu->apicId);
    if (it != m_editors.end())
        m_stack->setCurrentWidget(it->second);
}

void PerCPUBoostConfigControllerSornPirk::onConfigLoaded()
{
    refreshAll();
}

void PerCPUBoostConfigControllerSornPirk::boostLock(bool enabled)
{
    if (enabled)
        setForceEnabled(false);
}

void PerCPUBoostConfigControllerSornPirk::AutoMode(bool enabled)
{
    setForceEnabled(!enabled);
}

void PerCPUBoostConfigControllerSornPirk::onUpdateCPUs()
{
    refreshAll();
}

void PerCPUBoostConfigControllerSornPirk::refreshAll()
{
    for (const auto& entry : m_editors)
        static_cast<PerCPUBoostEditorSornPirk*>(entry.second)->refresh();
}

void PerCPUBoostConfigControllerSornPirk::setForceEnabled(bool enabled)
{
    for (const auto& entry : m_editors)
        static_cast<PerCPUBoostEditorSornPirk*>(entry.second)->setForceEnabled(enabled);
}
