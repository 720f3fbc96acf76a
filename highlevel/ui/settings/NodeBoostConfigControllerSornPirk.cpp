/*
 * Runs the save, cancel and load steps for a page with a single editor, which the family's
 * constructor must create and hand to addEditor. A save moves values from editor to model to
 * hardware and back again, then passes the CPUs on. The editor is given this page, so that it can
 * report lock and mode through emitBoostLock and emitAutoMode.
 */
#include "highlevel/ui/settings/NodeBoostConfigControllerSornPirk.h"

#include "app/FamilyFactory.h"
#include "features/CPUBoostSettingsErr.h"
#include "features/CPUBoostSettingsParams.h"
#include "features/CPUBoostSettings.h"
#include "highlevel/ui/settings/NodeBoostEditorSornPirk.h"

#include <QHBoxLayout>
#include <QStackedWidget>

#include <stdexcept>

NodeBoostConfigControllerSornPirk::NodeBoostConfigControllerSornPirk(SystemAccessor* systemAccessor,
                                                                     QWidget* parent, const char* editorClass)
    : NodeBoostConfigController(parent), m_systemAccessor(systemAccessor), m_stack(new QStackedWidget(this)),
      m_model(FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(
          *systemAccessor, CPUBoostSettingsParams{systemAccessor})),
      m_editorClass(editorClass)
{
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
}

void NodeBoostConfigControllerSornPirk::addEditor(NodeBoostEditorSornPirk* editor)
{
    m_editors[0] = editor;
    // The first widget added becomes the current one, which shownEditor, onCancel and
    // onConfigLoaded rely on. The stack also becomes the editor's parent in place of the one it
    // was built with.
    m_stack->addWidget(editor);
}

NodeBoostEditorSornPirk* NodeBoostConfigControllerSornPirk::shownEditor() const
{
    QWidget* shown = m_stack->currentWidget();
    // The cast alone would accept the editor of either family, so the class name is compared
    // first; an empty stack or a mismatch gives null.
    return shown && shown->inherits(m_editorClass) ? qobject_cast<NodeBoostEditorSornPirk*>(shown) : nullptr;
}

void NodeBoostConfigControllerSornPirk::apply(CPUTopology::CPUs& cpus)
{
    NodeBoostEditorSornPirk* editor = shownEditor();
    if (!editor)
        throw std::runtime_error(std::string("No ") + m_editorClass + " on Widget Stack");
    editor->saveToModel();
    try {
        m_model->writeNodeBoost();
    } catch (const CPUBoostSettingsErr&) {
        // The model has re-read the hardware: both pages show it before the dialog reports.
        editor->loadFromModel();
        emit updateCPUs();
        throw;
    }
    // After a successful write the requested mode is the mode in force.
    emit AutoModeSet(m_model->isAutomaticMode());
    m_model->readNodeBoost();
    editor->loadFromModel();
    emit saveCPUs(cpus);
}

void NodeBoostConfigControllerSornPirk::emitBoostLock(bool locked)
{
    emit boostLock(locked);
}

void NodeBoostConfigControllerSornPirk::emitAutoMode(bool automatic)
{
    emit AutoMode(automatic);
}

void NodeBoostConfigControllerSornPirk::onCancel()
{
    // The model is read again before the editor is filled, so unsaved edits give way to the
    // hardware's values. The current widget is used unchecked: addEditor must have run.
    m_model->readNodeBoost();
    static_cast<NodeBoostEditorSornPirk*>(m_stack->currentWidget())->loadFromModel();
}

void NodeBoostConfigControllerSornPirk::onCPUSelected(const CPU*)
{
    // The single editor serves every CPU.
}

// The dialog has had the model take the loaded configuration over: no hardware read here.
void NodeBoostConfigControllerSornPirk::onConfigLoaded()
{
    static_cast<NodeBoostEditorSornPirk*>(m_stack->currentWidget())->loadFromModel();
}

void NodeBoostConfigControllerSornPirk::onChange() {}
