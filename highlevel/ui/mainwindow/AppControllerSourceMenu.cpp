/*
 * Keeps three things in step: the checked item of the source submenu, the configuration keys and
 * the core P-state driver. Checking an item runs its slot, which goes through chooseSource() to
 * write the keys and then set the driver. A loaded configuration takes the opposite way, from the
 * keys to the items. The driver is reached only if the check given by the family window accepts
 * it, and the submenu is disabled during a run.
 */
#include "highlevel/ui/mainwindow/AppControllerSourceMenu.h"

#include "ui_AppView.h"

#include "app/ConfigKeys.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/mainwindow/WindowSwitches.h"
#include "transition/CorePStateTransitioner.h"
#include "transition/SystemTransitioner.h"

#include <QAction>

AppControllerSourceMenu::AppControllerSourceMenu(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager,
                                                 DriverCheck ownDriver)
    : AppController(systemAccessor, powerSchemeManager), m_ownDriver(ownDriver), m_sources(this, form().menuTools)
{
    Ui::AppView& ui = form();
    WindowSwitches::hide(ui.m_action_loadFused);
    WindowSwitches::hide(ui.m_action_loadAutoGenerate);
    WindowSwitches::hide(ui.m_action_useLPMVIDs);
    WindowSwitches::hide(ui.m_action_usePStateControl);
    WindowSwitches::hide(ui.m_action_powerMeasurementMode);

    connect(m_sources.boostAware(), SIGNAL(toggled(bool)), this, SLOT(onBoostAware(bool)));
    connect(m_sources.pstateCtrlMSR(), SIGNAL(toggled(bool)), this, SLOT(onPStateCtrlMSR(bool)));
    connect(m_sources.cofvid(), SIGNAL(toggled(bool)), this, SLOT(onCOFVID(bool)));
    // This must follow the connections above: checking the item emits toggled(true), and
    // onBoostAware() then writes the first choice to the keys and the driver.
    m_sources.boostAware()->setChecked(true);

    // The keys take the items' starting states before the slots are connected, so window and
    // configuration agree from the start.
    WindowSwitches::write(ConfigKeys::RESTORE_REGISTERS, ui.m_action_restoreRegisters->isChecked());
    WindowSwitches::write(ConfigKeys::DISPLAY_DISABLED_PSTATES, ui.m_action_displayDisabledPStates->isChecked());
    connect(ui.m_action_restoreRegisters, SIGNAL(toggled(bool)), this, SLOT(onRestoreRegistersToggled(bool)));
    connect(ui.m_action_displayDisabledPStates, SIGNAL(toggled(bool)), this,
            SLOT(onDisplayDisabledPStatesToggled(bool)));
    connect(this, SIGNAL(configLoaded()), this, SLOT(onConfigLoaded()));
}

AppControllerSourceMenu::~AppControllerSourceMenu() = default;

void AppControllerSourceMenu::chooseSource(TransitionSourceMenu::Source source)
{
    // The keys are written even if there is no driver or it belongs to another family; only the
    // call on the driver depends on the check.
    TransitionSourceMenu::writeKeys(source);
    CorePStateTransitioner* driver = tableController()->systemTransitioner()->corePStateTransitioner();
    if (driver && m_ownDriver(*driver))
        driver->setTransitionSource(source);
}

void AppControllerSourceMenu::onPStateCtrlMSR(bool checked)
{
    // An item that loses its check also emits toggled, with false; acting on that would choose the
    // source just left.
    if (checked)
        MessageBoxes::guarded(this, [this] { chooseSource(TransitionSourceMenu::PStateControl); });
}

void AppControllerSourceMenu::onCOFVID(bool checked)
{
    if (checked)
        MessageBoxes::guarded(this, [this] { chooseSource(TransitionSourceMenu::COFVID); });
}

void AppControllerSourceMenu::onBoostAware(bool checked)
{
    if (checked)
        MessageBoxes::guarded(this, [this] { chooseSource(TransitionSourceMenu::BoostAware); });
}

void AppControllerSourceMenu::onConfigLoaded()
{
    // The table controller refuses a load while runs go; the window's switches stay too.
    if (isRunning())
        return;
    MessageBoxes::guarded(this, [this] {
        form().m_action_restoreRegisters->setChecked(WindowSwitches::read(ConfigKeys::RESTORE_REGISTERS));
        form().m_action_displayDisabledPStates->setChecked(WindowSwitches::read(ConfigKeys::DISPLAY_DISABLED_PSTATES));
        m_sources.checkFromConfig();
    });
}

// The driver's transition source is read by every worker thread on each transition; it is
// only changed while nothing runs.
void AppControllerSourceMenu::runStateChanged()
{
    m_sources.setEnabled(!isRunning());
}
