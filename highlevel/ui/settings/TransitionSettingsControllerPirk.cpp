/*
 * Builds the Pirk page by joining its own form and register object to the logic of the shared base
 * class.
 */
#include "highlevel/ui/settings/TransitionSettingsControllerPirk.h"

#include "ui_TransitionSettingsViewPirk.h"

#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"

TransitionSettingsControllerPirk::TransitionSettingsControllerPirk(SystemAccessor* accessor,
                                                                   CorePStateTable::CorePStateTableList*,
                                                                   QWidget* parent)
    : TransitionSettingsControllerSornPirk(accessor, parent),
      m_registers(accessor, accessor->topology()->nodes().front()), m_ui(new Ui::TransitionSettingsViewPirk)
{
    m_ui->setupUi(this);
    // Comes after setupUi, which creates the widgets formOf copies pointers to; initialise already
    // reads node 0's registers into them.
    initialise(formOf(m_ui), &m_registers);
}

TransitionSettingsControllerPirk::~TransitionSettingsControllerPirk()
{
    delete m_ui;
}
