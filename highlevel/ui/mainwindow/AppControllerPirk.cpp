#include "highlevel/ui/mainwindow/AppControllerPirk.h"

#include "ui_AppView.h"

#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/mainwindow/WindowSwitches.h"
#include "transition/CorePStateTransitionerPirk.h"
#include "transition/SystemTransitioner.h"

#include <QAction>

AppControllerPirk::AppControllerPirk(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager)
    : AppController(systemAccessor, powerSchemeManager), m_sources(this, form().menuTools)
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
    m_sources.boostAware()->setChecked(true);

    WindowSwitches::write("restoreRegisters", ui.m_action_restoreRegisters->isChecked());
    WindowSwitches::write("displayDisabledPStates", ui.m_action_displayDisabledPStates->isChecked());
    connect(ui.m_action_restoreRegisters, SIGNAL(toggled(bool)), this, SLOT(onRestoreRegistersToggled(bool)));
    connect(ui.m_action_displayDisabledPStates, SIGNAL(toggled(bool)), this,
            SLOT(onDisplayDisabledPStatesToggled(bool)));
    connect(this, SIGNAL(configLoaded()), this, SLOT(onConfigLoaded()));
}

AppControllerPirk::~AppControllerPirk() = default;

void AppControllerPirk::chooseSource(TransitionSourceMenu::Source source)
{
    TransitionSourceMenu::writeKeys(source);
    CorePStateTransitioner* driver = tableController()->systemTransitioner()->corePStateTransitioner();
    if (CorePStateTransitionerPirk* pirk = dynamic_cast<CorePStateTransitionerPirk*>(driver))
        pirk->setTransitionSource(source);
}

void AppControllerPirk::onPStateCtrlMSR(bool checked)
{
    if (checked)
        MessageBoxes::guarded(this, [this] { chooseSource(TransitionSourceMenu::PStateControl); });
}

void AppControllerPirk::onCOFVID(bool checked)
{
    if (checked)
        MessageBoxes::guarded(this, [this] { chooseSource(TransitionSourceMenu::COFVID); });
}

void AppControllerPirk::onBoostAware(bool checked)
{
    if (checked)
        MessageBoxes::guarded(this, [this] { chooseSource(TransitionSourceMenu::BoostAware); });
}

void AppControllerPirk::onRestoreRegistersToggled(bool enabled)
{
    MessageBoxes::guarded(this, [enabled] { WindowSwitches::write("restoreRegisters", enabled); });
}

void AppControllerPirk::onDisplayDisabledPStatesToggled(bool enabled)
{
    MessageBoxes::guarded(this, [this, enabled] {
        WindowSwitches::write("displayDisabledPStates", enabled);
        reloadTablesUnlessCustom();
    });
}

void AppControllerPirk::onConfigLoaded()
{
    MessageBoxes::guarded(this, [this] {
        form().m_action_restoreRegisters->setChecked(WindowSwitches::read("restoreRegisters"));
        form().m_action_displayDisabledPStates->setChecked(WindowSwitches::read("displayDisabledPStates"));
        m_sources.checkFromConfig();
    });
}

// The driver's transition source is read by every worker thread on each transition; it is
// only changed while nothing runs.
void AppControllerPirk::runStateChanged()
{
    m_sources.setEnabled(!isRunning());
}
