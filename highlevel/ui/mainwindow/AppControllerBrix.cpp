/*
 * Builds the common window, then removes from it the actions Brix does not offer; this runs after
 * the base constructor because form() needs the view that constructor creates.
 */
#include "highlevel/ui/mainwindow/AppControllerBrix.h"

#include "ui_AppView.h"

#include "app/ConfigKeys.h"
#include "highlevel/ui/mainwindow/WindowSwitches.h"

AppControllerBrix::AppControllerBrix(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager)
    : AppController(systemAccessor, powerSchemeManager)
{
    Ui::AppView& ui = form();
    WindowSwitches::hide(ui.m_action_loadMSRs);
    WindowSwitches::hide(ui.m_action_loadFused);
    WindowSwitches::hide(ui.m_action_usePStateControl);
    WindowSwitches::hide(ui.m_action_restoreRegisters);
    WindowSwitches::hide(ui.m_action_powerMeasurementMode);
    WindowSwitches::hide(ui.m_action_displayDisabledPStates);

    // With both actions hidden the user cannot change these settings, so they are set to false
    // here whatever they held before.
    WindowSwitches::write(ConfigKeys::RESTORE_REGISTERS, false);
    WindowSwitches::write(ConfigKeys::DISPLAY_DISABLED_PSTATES, false);
}

AppControllerBrix::~AppControllerBrix() = default;

// Brix has no action of its own to lock during runs.
void AppControllerBrix::runStateChanged()
{
}
