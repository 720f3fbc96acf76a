/*
 * Sets up the Sorn form and register object, then leaves all further work to the base class.
 */
#include "highlevel/ui/settings/TransitionSettingsControllerSorn.h"

#include "ui_TransitionSettingsViewSorn.h"

#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

TransitionSettingsControllerSorn::TransitionSettingsControllerSorn(SystemAccessor* accessor,
                                                                   CorePStateTable::CorePStateTableList*,
                                                                   QWidget* parent)
    : TransitionSettingsControllerSornPirk(accessor, parent),
      m_registers(accessor, accessor->topology()->nodes().front()), m_ui(new Ui::TransitionSettingsViewSorn)
{
    m_ui->setupUi(this);
    initialise(formOf(m_ui), &m_registers);
}

TransitionSettingsControllerSorn::~TransitionSettingsControllerSorn()
{
    // Frees only the object holding the widget pointers; the widgets are children of the page, and
    // QWidget deletes them.
    delete m_ui;
}
