#include "highlevel/ui/mainwindow/AppControllerVesk.h"

#include "ui_AppView.h"

#include "app/Configuration.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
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

// Transition sources of the core P-state driver.
const int SOURCE_PSTATE_CONTROL = 0;
const int SOURCE_COFVID = 1;
const int SOURCE_BOOST_AWARE = 2;

Configuration& config()
{
    return Configuration::instance();
}

bool readSwitch(const char* key)
{
    return config().child(key).getValue<bool>();
}

void writeSwitch(const char* key, bool value)
{
    config().child(key).setValue<bool>(value);
}

// Hidden as the form's older toolkit hid them: off the menus, and no shortcut either.
void hideAction(QAction* action)
{
    action->setVisible(false);
    action->setEnabled(false);
}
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
    hideAction(ui.m_action_loadAutoGenerate);
    hideAction(ui.m_action_useLPMVIDs);
    hideAction(ui.m_action_usePStateControl);
    hideAction(ui.m_action_powerMeasurementMode);

    const CPU* first = systemAccessor->topology()->cpus().front();
    m_boostCapable = CPUFeatures(systemAccessor->cpuid(first)).revision() == BOOST_CAPABLE_REVISION;

    writeSwitch("usePStateControl", true);
    writeSwitch("useBoostAware", false);
    writeSwitch("useCOFVID", false);
    if (m_boostCapable)
        createTransitionSourceMenu();

    writeSwitch("restoreRegisters", ui.m_action_restoreRegisters->isChecked());
    writeSwitch("displayDisabledPStates", ui.m_action_displayDisabledPStates->isChecked());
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

    writeSwitch("usePStateControl", false);
    writeSwitch("useBoostAware", true);
    writeSwitch("useCOFVID", false);
    m_group.setExclusive(true);
    checkTransitionSourceFromConfig();
}

void AppControllerVesk::checkTransitionSourceFromConfig()
{
    if (readSwitch("usePStateControl"))
        m_pstateCtrlMSR->setChecked(true);
    else if (readSwitch("useBoostAware"))
        m_boostAware->setChecked(true);
}

void AppControllerVesk::setTransitionSource(bool usePStateControl, bool useBoostAware, bool useCOFVID, int source)
{
    writeSwitch("usePStateControl", usePStateControl);
    writeSwitch("useBoostAware", useBoostAware);
    writeSwitch("useCOFVID", useCOFVID);
    CorePStateTransitioner* driver = tableController()->systemTransitioner()->corePStateTransitioner();
    if (CorePStateTransitionerVesk* vesk = dynamic_cast<CorePStateTransitionerVesk*>(driver))
        vesk->setTransitionSource(source);
}

void AppControllerVesk::onPStateCtrlMSR(bool checked)
{
    if (!checked)
        return;
    MessageBoxes::guarded(this, [this] { setTransitionSource(true, false, false, SOURCE_PSTATE_CONTROL); });
}

void AppControllerVesk::onCOFVID(bool checked)
{
    if (!checked)
        return;
    MessageBoxes::guarded(this, [this] { setTransitionSource(false, false, true, SOURCE_COFVID); });
}

void AppControllerVesk::onBoostAware(bool checked)
{
    if (!checked)
        return;
    MessageBoxes::guarded(this, [this] { setTransitionSource(false, true, false, SOURCE_BOOST_AWARE); });
}

void AppControllerVesk::onUsePStateToggled(bool enabled)
{
    MessageBoxes::guarded(this, [enabled] { writeSwitch("usePStateControl", enabled); });
}

void AppControllerVesk::onRestoreRegistersToggled(bool enabled)
{
    MessageBoxes::guarded(this, [enabled] { writeSwitch("restoreRegisters", enabled); });
}

void AppControllerVesk::onDisplayDisabledPStatesToggled(bool enabled)
{
    MessageBoxes::guarded(this, [this, enabled] {
        writeSwitch("displayDisabledPStates", enabled);
        CorePStateTable::CorePStateTableList* tables = tableController()->systemTransitioner()->corePStateTables();
        if (!tables || tables->empty())
            return;
        const CorePStateTable::Source source = tables->front()->source;
        if (source != CorePStateTable::Custom)
            loadPStates(source);
    });
}

void AppControllerVesk::onConfigLoaded()
{
    // The table controller refuses a load while runs go; the window's switches stay too.
    if (isRunning())
        return;
    MessageBoxes::guarded(this, [this] {
        form().m_action_restoreRegisters->setChecked(readSwitch("restoreRegisters"));
        form().m_action_displayDisabledPStates->setChecked(readSwitch("displayDisabledPStates"));
        if (m_boostCapable)
            checkTransitionSourceFromConfig();
    });
}

// The driver's transition source is read by every worker thread on each transition; it is
// only changed while nothing runs.
void AppControllerVesk::runStateChanged()
{
    if (m_transitionSourceMenu)
        m_transitionSourceMenu->setEnabled(!isRunning());
}
