/*
 * Runs the NB page as a thin layer over one editor: checks, loads and saves find it through the
 * stack's current widget and pass the work on. A load or a successful save refreshes the editor
 * first and emits reloadNBPStates after that, so listeners are called once the page shows the new
 * values.
 */
#include "highlevel/ui/editors/NBPStateConfigControllerSorn.h"

#include "highlevel/ui/editors/NBPStateEditorSorn.h"

#include <QHBoxLayout>
#include <QStackedWidget>

#include <stdexcept>

NBPStateConfigControllerSorn::NBPStateConfigControllerSorn(SystemAccessor* accessor,
                                                           NBPStateTable::NBPStateTableList* tables,
                                                           QWidget* parent)
    : NBPStateConfigController(parent), m_accessor(accessor), m_stack(new QStackedWidget(this))
{
    QHBoxLayout* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    // Built with the page's parent, but addWidget() below reparents it to the stack, which then
    // deletes it.
    NBPStateEditorSorn* nodeEditor = new NBPStateEditorSorn(parent, m_accessor, tables);
    m_editors[0] = nodeEditor;
    m_stack->addWidget(nodeEditor);
    m_stack->setCurrentWidget(nodeEditor);
}

NBPStateEditorSorn* NBPStateConfigControllerSorn::editor() const
{
    // The cast gives null for an empty stack as well as for a widget of another type, so both end
    // in the exception.
    NBPStateEditorSorn* current = qobject_cast<NBPStateEditorSorn*>(m_stack->currentWidget());
    if (!current)
        throw std::runtime_error("No NB Editor on Widget Stack");
    return current;
}

void NBPStateConfigControllerSorn::validate()
{
    editor()->validate();
}

void NBPStateConfigControllerSorn::onCancel()
{
    editor()->refresh();
}

void NBPStateConfigControllerSorn::onCPUSelected(const CPU*)
{
}

void NBPStateConfigControllerSorn::onChange()
{
}

void NBPStateConfigControllerSorn::checkStoredConfiguration()
{
    // If the base's check throws, the editor's keys are not looked at.
    NBPStateConfigController::checkStoredConfiguration();
    editor()->checkStoredConfig();
}

// The load writes the NB VIDs; the NB column reads them again, as after a save.
void NBPStateConfigControllerSorn::onConfigLoaded()
{
    editor()->loadFromConfig();
    editor()->refresh();
    emit reloadNBPStates();
}

// What was written before a failure stays written; the page shows the hardware again and no
// reload is asked for.
void NBPStateConfigControllerSorn::onSave(CPUTopology::CPUs&)
{
    try {
        editor()->save();
    } catch (...) {
        editor()->refresh();
        throw;
    }
    editor()->refresh();
    emit reloadNBPStates();
}

void NBPStateConfigControllerSorn::onnbpstatesLoaded(NBPStateTable::NBPStateTableList* tables)
{
    // The list is swapped first, because refresh() reads the states through the editor's list
    // pointer.
    editor()->setTableList(tables);
    editor()->refresh();
}

void NBPStateConfigControllerSorn::OnConfigMadeVisible()
{
    // While D18F6x90 can be read, this renews just two of its boxes, so unsaved edits in the other
    // fields survive.
    editor()->showControlBits();
}
