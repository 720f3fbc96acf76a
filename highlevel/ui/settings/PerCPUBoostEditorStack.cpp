/*
 * Runs the boost page over a stack of editors that share one boost model. makeEditors fills the
 * stack and the key map together, a CPU selection looks its editor up in that map, and save and
 * cancel both re-read the model before refreshing the editors. Without makeEditors there is no
 * current editor and onSave throws.
 */
#include "highlevel/ui/settings/PerCPUBoostEditorStack.h"

#include "app/FamilyFactory.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsParams.h"
#include "highlevel/ui/settings/PerCPUBoostEditor.h"
#include "lowlevel/CPU.h"
#include "lowlevel/SystemAccessor.h"

#include <QHBoxLayout>
#include <QStackedWidget>

#include <stdexcept>

PerCPUBoostEditorStack::PerCPUBoostEditorStack(SystemAccessor* systemAccessor, QWidget* parent)
    : PerCPUBoostConfigController(parent), m_systemAccessor(systemAccessor), m_stack(new QStackedWidget(this)),
      m_model(FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(
          *systemAccessor, CPUBoostSettingsParams{systemAccessor}))
{
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
}

void PerCPUBoostEditorStack::makeEditors(QWidget* parent, NewEditor newEditor, KeyOf keyOf)
{
    // Kept because onCPUSelected must build the same keys as this loop.
    m_keyOf = keyOf;
    const CPUTopology::CPUs& cpus = m_systemAccessor->topology()->cpus();
    for (const CPU* cpu : cpus) {
        PerCPUBoostEditor* editor = newEditor(parent, m_model, cpu);
        // Keys must differ: of two CPUs with one key, only the later one's editor could be
        // selected.
        m_editors[m_keyOf(*cpu)] = editor;
        m_stack->addWidget(editor);
    }
    if (!cpus.empty())
        m_stack->setCurrentWidget(m_editors[m_keyOf(*cpus.front())]);
}

PerCPUBoostEditorStack::Key PerCPUBoostEditorStack::byApicId(const CPU& cpu)
{
    // The constant first half leaves the APIC ID alone to tell CPUs apart: ID 5 gives (0, 5).
    return Key(0u, unsigned(cpu.apicId));
}

void PerCPUBoostEditorStack::onSave(CPUTopology::CPUs& cpus)
{
    PerCPUBoostEditor* editor = qobject_cast<PerCPUBoostEditor*>(m_stack->currentWidget());
    if (!editor)
        throw std::runtime_error("No PerCPUBoostEditor on Widget Stack");
    for (const CPU* cpu : cpus)
        editor->applyTo(cpu);
    m_model->writeCoreBoost();
    m_model->readCoreBoost();
    refreshAll();
}

void PerCPUBoostEditorStack::onCancel()
{
    m_model->readCoreBoost();
    refreshAll();
}

void PerCPUBoostEditorStack::onCPUSelected(const CPU* cpu)
{
    if (!cpu)
        return;
    // Unlike operator[], find adds no null entry for an unknown CPU; the current editor then stays
    // in view.
    Editors::const_iterator it = m_editors.find(m_keyOf(*cpu));
    if (it != m_editors.end())
        m_stack->setCurrentWidget(it->second);
}

void PerCPUBoostEditorStack::onConfigLoaded()
{
    refreshAll();
}

void PerCPUBoostEditorStack::boostLock(bool) {}

void PerCPUBoostEditorStack::AutoMode(bool) {}

void PerCPUBoostEditorStack::onUpdateCPUs()
{
    refreshAll();
}

void PerCPUBoostEditorStack::refreshAll()
{
    for (const auto& entry : m_editors)
        entry.second->refresh();
}
