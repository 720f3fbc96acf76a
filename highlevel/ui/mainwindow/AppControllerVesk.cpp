/*
 * Sets up the window's switches for Vesk and, if the first CPU has the boost-capable revision,
 * adds a submenu with two transition sources. Checking an item runs its slot, which writes the
 * configuration keys and then sets the driver if it is a CorePStateTransitionerVesk. Construction
 * and a configuration load go the other way: the keys decide which item is checked. On other
 * revisions the submenu and its actions stay null, so the code that uses them first tests for that
 * case.
 */
#include "highlevel/ui/mainwindow/AppControllerVesk.h"

#include "ui_AppView.h"

#include "app/ConfigKeys.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/mainwindow/WindowSwitches.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "transition/CorePStateTransitionerVesk.h"
#include "transition/SystemTransitioner.h"

#include <QAction>
#include <QMenu>

namespace
{
// The revision index of the Vesk processors that have boosted P-states.
const int BOOST_CAPABLE_REVISION = 4;
}

AppControllerVesk::AppControllerVesk(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager)
    : AppController(systemAccessor, powerSchemeManager),
      m_boostAware(nullptr),
      m_pstateCtrlMSR(nullptr),
      m_group(this),
      m_transitionSourceMenu(nullptr),
      m_boostCapable(false)
{
    Ui::AppView& ui = form();
    WindowSwitches::hide(ui.m_action_loadAutoGenerate);
    WindowSwitches::hide(ui.m_action_useLPMVIDs);
    WindowSwitches::hide(ui.m_action_usePStateControl);
    WindowSwitches::hide(ui.m_action_powerMeasurementMode);

    // Only the first CPU is examined and its revision decides for the whole window; the list must
    // not be empty, as front() needs an element.
    const CPU* first = systemAccessor->topology()->cpus().front();
    m_boostCapable = CPUFeatures(systemAccessor->cpuid(first)).revision() == BOOST_CAPABLE_REVISION;

    // This is the source for processors without the submenu; on boost-capable ones
    // createTransitionSourceMenu() replaces it with Boost Aware.
    TransitionSourceMenu::writeKeys(TransitionSourceMenu::PStateControl);
    if (m_boostCapable)
        createTransitionSourceMenu();

    WindowSwitches::write(ConfigKeys::RESTORE_REGISTERS, ui.m_action_restoreRegisters->isChecked());
    WindowSwitches::write(ConfigKeys::DISPLAY_DISABLED_PSTATES, ui.m_action_displayDisabledPStates->isChecked());
    connect(ui.m_action_usePStateControl, SIGNAL(toggled(bool)), this, SLOT(onUsePStateToggled(bool)));
    connect(ui.m_action_restoreRegisters, SIGNAL(toggled(bool)), this, SLOT(onRestoreRegistersToggled(bool)));
    connect(ui.m_action_displayDisabledPStates, SIGNAL(toggled(bool)), this,
            SLOT(onDisplayDisabledPStatesToggled(bool)));
    connect(this, SIGNAL(configLoaded()), this, SLOT(onConfigLoaded()));
}

AppControllerVesk::~AppControllerVesk() = default;

void AppControllerVesk::createTransitionSourceMenu()
{
    QMenu* tools = form().menuTools;
    tools->addSeparator();
    // The menu belongs to the tools menu and the two actions to this window, so Qt's parent
    // ownership deletes them and the destructor has nothing to do.
    m_transitionSourceMenu = new QMenu(QStringLiteral("Set Transition Source"), tools);
    m_transitionSourceMenu->setObjectName(QStringLiteral("menuSetTransitionSource"));
    tools->addMenu(m_transitionSourceMenu);

    m_pstateCtrlMSR = new QAction(QStringLiteral("PState Control MSR"), this);
    m_pstateCtrlMSR->setObjectName(QStringLiteral("m_action_setPStateCtrlMSR"));
    m_pstateCtrlMSR->setCheckable(true);
    m_transitionSourceMenu->addAction(m_pstateCtrlMSR);
    connect(m_pstateCtrlMSR, SIGNAL(toggled(bool)), this, SLOT(onPStateCtrlMSR(bool)));
    m_group.addAction(m_pstateCtrlMSR);

    m_boostAware = new QAction(QStringLiteral("Boost Aware"), this);
    m_boostAware->setObjectName(QStringLiteral("m_action_setBoostAware"));
    m_boostAware->setCheckable(true);
    m_transitionSourceMenu->addAction(m_boostAware);
    m_group.addAction(m_boostAware);
    connect(m_boostAware, SIGNAL(toggled(bool)), this, SLOT(onBoostAware(bool)));

    // The keys come first because the check below reads them to pick the item. Both toggled
    // signals are connected by now, so checking that item also passes the source to the driver.
    TransitionSourceMenu::writeKeys(TransitionSourceMenu::BoostAware);
    m_group.setExclusive(true);
    checkTransitionSourceFromConfig();
}

void AppControllerVesk::checkTransitionSourceFromConfig()
{
    // Needs the submenu's actions, so it may run only on boost-capable processors. P-state control
    // wins if both keys are set; if neither is, the checked item stays as it was. Checking an item
    // that is already checked emits no toggled signal, so the slots then do not run.
    if (WindowSwitches::read(ConfigKeys::USE_PSTATE_CONTROL))
        m_pstateCtrlMSR->setChecked(true);
    else if (WindowSwitches::read(ConfigKeys::USE_BOOST_AWARE))
        m_boostAware->setChecked(true);
}

void AppControllerVesk::setTransitionSource(TransitionSourceMenu::Source source)
{
    // The keys are written whatever the driver is. With no driver the cast of a null pointer gives
    // null, and the driver step is skipped just as for another type.
    TransitionSourceMenu::writeKeys(source);
    CorePStateTransitioner* driver = tableController()->systemTransitioner()->corePStateTransitioner();
    if (CorePStateTransitionerVesk* vesk = dynamic_cast<CorePStateTransitionerVesk*>(driver))
        vesk->setTransitionSource(source);
}

void AppControllerVesk::onPStateCtrlMSR(bool checked)
{
    // In the exclusive group a switch toggles two items, one off and one on; only the one switched
    // on sets the source.
    if (!checked)
        return;
    MessageBoxes::guarded(this, [this] { setTransitionSource(TransitionSourceMenu::PStateControl); });
}

void AppControllerVesk::onCOFVID(bool checked)
{
    if (!checked)
        return;
    MessageBoxes::guarded(this, [this] { setTransitionSource(TransitionSourceMenu::COFVID); });
}

void AppControllerVesk::onBoostAware(bool checked)
{
    if (!checked)
        return;
    MessageBoxes::guarded(this, [this] { setTransitionSource(TransitionSourceMenu::BoostAware); });
}

void AppControllerVesk::onUsePStateToggled(bool enabled)
{
    MessageBoxes::guarded(this, [enabled] { WindowSwitches::write(ConfigKeys::USE_PSTATE_CONTROL, enabled); });
}

void AppControllerVesk::onConfigLoaded()
{
    // The table controller refuses a load while runs go; the window's switches stay too.
    if (isRunning())
        return;
    MessageBoxes::guarded(this, [this] {
        form().m_action_restoreRegisters->setChecked(WindowSwitches::read(ConfigKeys::RESTORE_REGISTERS));
        form().m_action_displayDisabledPStates->setChecked(WindowSwitches::read(ConfigKeys::DISPLAY_DISABLED_PSTATES));
        // Without this test the null actions of a processor that has no submenu would be
        // dereferenced.
        if (m_boostCapable)
            checkTransitionSourceFromConfig();
    });
}

// The driver's transition source is read by every worker thread on each transition; it is
// only changed while nothing runs.
void AppControllerVesk::runStateChanged()
{
    // The pointer is null on processors that are not boost-capable.
    if (m_transitionSourceMenu)
        m_transitionSourceMenu->setEnabled(!isRunning());
}
