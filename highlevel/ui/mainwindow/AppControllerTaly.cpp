#include "highlevel/ui/mainwindow/AppControllerTaly.h"

#include "ui_AppView.h"

#include "app/ConfigKeys.h"
#include "app/LogStream.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/mainwindow/WindowSwitches.h"
#include "lowlevel/CPU.h"
#include "lowlevel/MSR.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTableTaly.h"
#include "pstates/CorePStateTaly.h"
#include "pstates/NodeRegisterLock.h"
#include "pstates/PStateMaxVal.h"
#include "transition/CorePStateTransitionerBase.h"
#include "transition/CorePStateTransitionerTaly.h"
#include "transition/SystemTransitioner.h"

#include <QAction>

#include <algorithm>
#include <memory>

AppControllerTaly::AppControllerTaly(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager)
    : AppController(systemAccessor, powerSchemeManager)
{
    Ui::AppView& ui = form();
    const bool fmaxWorkaround = firstTableHasFMaxWorkaround();
    if (fmaxWorkaround) {
        WindowSwitches::hide(ui.m_action_loadMSRs);
        WindowSwitches::hide(ui.m_action_loadFused);
    }
    WindowSwitches::hide(ui.m_action_loadAutoGenerate);
    WindowSwitches::hide(ui.m_action_useLPMVIDs);
    WindowSwitches::hide(ui.m_action_usePStateControl);
    if (!fmaxWorkaround)
        WindowSwitches::hide(ui.m_action_powerMeasurementMode);

    WindowSwitches::write(ConfigKeys::USE_PSTATE_CONTROL, ui.m_action_usePStateControl->isChecked());
    WindowSwitches::write(ConfigKeys::RESTORE_REGISTERS, ui.m_action_restoreRegisters->isChecked());
    WindowSwitches::write(ConfigKeys::POWER_MEASUREMENT_MODE, ui.m_action_powerMeasurementMode->isChecked());
    WindowSwitches::write(ConfigKeys::DISPLAY_DISABLED_PSTATES, ui.m_action_displayDisabledPStates->isChecked());
    connect(ui.m_action_usePStateControl, SIGNAL(toggled(bool)), this, SLOT(onUsePStateToggled(bool)));
    connect(ui.m_action_restoreRegisters, SIGNAL(toggled(bool)), this, SLOT(onRestoreRegistersToggled(bool)));
    connect(ui.m_action_powerMeasurementMode, SIGNAL(toggled(bool)), this,
            SLOT(onPowerMeasurementModeToggled(bool)));
    connect(ui.m_action_displayDisabledPStates, SIGNAL(toggled(bool)), this,
            SLOT(onDisplayDisabledPStatesToggled(bool)));
    connect(this, SIGNAL(configLoaded()), this, SLOT(onConfigLoaded()));
    connect(this, SIGNAL(pstateTablesModified()), tableController(), SLOT(pstatesModifiedExternally()));
}

AppControllerTaly::~AppControllerTaly() = default;

const CorePStateTableTaly* AppControllerTaly::firstTable() const
{
    const CorePStateTable::CorePStateTableList* tables = tableController()->systemTransitioner()->corePStateTables();
    if (!tables || tables->empty())
        return nullptr;
    return dynamic_cast<const CorePStateTableTaly*>(tables->front());
}

bool AppControllerTaly::firstTableHasFMaxWorkaround() const
{
    const CorePStateTableTaly* table = firstTable();
    return table && table->hasFMaxWorkaround();
}

// ---------------------------------------------------------------------------------------
// Loads

void AppControllerTaly::warnOfFMaxWorkaround()
{
    if (firstTableHasFMaxWorkaround()) {
        MessageBoxes::warning(this, QStringLiteral("Vantrel"),
                              QStringLiteral("Taly B1b FMax workaround is present. PStates will be in an invalid order."),
                              QMessageBox::Ok);
    }
}

void AppControllerTaly::onLoadMSRs()
{
    MessageBoxes::guarded(this, [this] {
        warnOfFMaxWorkaround();
        AppController::onLoadMSRs();
    });
}

void AppControllerTaly::onLoadFused()
{
    MessageBoxes::guarded(this, [this] {
        warnOfFMaxWorkaround();
        AppController::onLoadFused();
    });
}

// ---------------------------------------------------------------------------------------
// Switches

void AppControllerTaly::onUsePStateToggled(bool enabled)
{
    MessageBoxes::guarded(this, [this, enabled] {
        WindowSwitches::write(ConfigKeys::USE_PSTATE_CONTROL, enabled);
        CorePStateTransitioner* driver = tableController()->systemTransitioner()->corePStateTransitioner();
        if (CorePStateTransitionerTaly* taly = dynamic_cast<CorePStateTransitionerTaly*>(driver))
            taly->setTransitionSource(enabled ? CorePStateTransitionerBase::PStateControl
                                              : CorePStateTransitionerBase::COFVID);
    });
}

void AppControllerTaly::onConfigLoaded()
{
    // The table controller refuses a load while runs go; the window's switches stay too.
    if (isRunning())
        return;
    MessageBoxes::guarded(this, [this] {
        Ui::AppView& ui = form();
        ui.m_action_usePStateControl->setChecked(WindowSwitches::read(ConfigKeys::USE_PSTATE_CONTROL));
        ui.m_action_restoreRegisters->setChecked(WindowSwitches::read(ConfigKeys::RESTORE_REGISTERS));
        takePowerMeasurementMode();
        ui.m_action_displayDisabledPStates->setChecked(WindowSwitches::read(ConfigKeys::DISPLAY_DISABLED_PSTATES));
    });
}

// A window that offers no power measurement mode takes none from a file: the user would have
// no item to switch it off. The P-state page leaves that file's tables and registers alone and
// logs why; the tree names the mode in force.
void AppControllerTaly::takePowerMeasurementMode()
{
    QAction* mode = form().m_action_powerMeasurementMode;
    if (firstTableHasFMaxWorkaround())
        mode->setChecked(WindowSwitches::read(ConfigKeys::POWER_MEASUREMENT_MODE));
    else
        WindowSwitches::write(ConfigKeys::POWER_MEASUREMENT_MODE, mode->isChecked());
}

// Switching the mode replaces the tables' P-states, which the worker threads use during a
// run; it is only offered while nothing runs.
void AppControllerTaly::runStateChanged()
{
    WindowSwitches::enableIfShown(form().m_action_powerMeasurementMode, !isRunning());
}

// ---------------------------------------------------------------------------------------
// Power measurement mode

void AppControllerTaly::onPowerMeasurementModeToggled(bool enabled)
{
    MessageBoxes::guarded(this, [this, enabled] {
        WindowSwitches::write(ConfigKeys::POWER_MEASUREMENT_MODE, enabled);
        if (enabled)
            powerMeasurementOn();
        else
            powerMeasurementOff();
    });
}

void AppControllerTaly::powerMeasurementOn()
{
    CorePStateTable::CorePStateTableList* tables = tableController()->systemTransitioner()->corePStateTables();
    if (!tables)
        return;
    if (!tables->empty()) {
        const CorePStateTable::Source source = tables->front()->source;
        const bool reloadable = source != CorePStateTable::Custom && source != CorePStateTable::Auto;
        m_sourceBeforeMeasurement = reloadable ? source : CorePStateTable::Pss;
    }
    savePStateMaxVals(*tables);
    for (CorePStateTable* table : *tables)
        moveP0ToIndex4(*table);
    emit pstateTablesModified();
}

// The table's first P-state of hardware index 0 is replaced by an enabled copy at hardware
// index 4 at the table's end; P-state register 0 keeps the former P0 with its enable bit
// clear. False, with the table unchanged, when it has no such P-state, its CPU no MSR
// accessor, or C001_0064 could not be read.
bool AppControllerTaly::moveP0ToIndex4(CorePStateTable& table)
{
    std::vector<CorePState*>& pstates = table.pstates;
    const auto found = std::find_if(pstates.begin(), pstates.end(),
                                    [](const CorePState* pstate) { return pstate->hardwareIndex() == 0; });
    if (found == pstates.end())
        return false;
    CorePState* p0 = *found;
    const CPU* cpu = p0->cpu();
    if (!systemAccessor()->msr(cpu))
        return false;

    // Without the former P0 saved, switching off could not bring it back: the CPU is skipped.
    save(cpu, MSR_C001_0064, m_saved0064);
    if (!m_saved0064.count(cpu)) {
        logWarn << L"Power measurement mode: C001_0064 of CPU " << cpu->apicId << L" could not be read; P0 stays"
                << std::flush;
        return false;
    }
    std::unique_ptr<CorePState> moved(p0->clone());
    save(cpu, MSR_C001_0068, m_saved0068);
    moved->setHardwareIndex(MEASUREMENT_HARDWARE_INDEX);
    moved->setEnabled(true);

    p0->setEnabled(false);
    const CorePStateTaly* taly = dynamic_cast<const CorePStateTaly*>(p0);
    if (taly && !taly->writeToMsr(*systemAccessor(), MSR_C001_0064))
        logWarn << L"Power measurement mode: C001_0064 of CPU " << cpu->apicId << L" could not be written"
                << std::flush;

    pstates.erase(found);
    delete p0;
    pstates.push_back(moved.release());
    table.source = CorePStateTable::Custom;
    return true;
}

void AppControllerTaly::powerMeasurementOff()
{
    CorePStateTable::CorePStateTableList* tables = tableController()->systemTransitioner()->corePStateTables();
    if (tables) {
        for (const CorePStateTable* table : *tables) {
            if (table->pstates.empty())
                continue;
            const CPU* cpu = table->pstates.front()->cpu();
            restore(cpu, MSR_C001_0064, m_saved0064);
            leaveMeasurementCopy(cpu);
            restore(cpu, MSR_C001_0068, m_saved0068);
        }
    }
    restorePStateMaxVals();
    // Should the source fail (plain Taly has no _PSS), the tables are read from the registers
    // just restored rather than keeping the copy on index 4.
    tableController()->loadPStatesOverRestoredRegisters(m_sourceBeforeMeasurement);
    fitToScreen();
}

// A core still in the copy at hardware index 4 is asked for P0, whose register is enabled
// again, before register 4 is restored: the reloaded tables have no state it could be in.
void AppControllerTaly::leaveMeasurementCopy(const CPU* cpu)
{
    MSR* access = systemAccessor()->msr(cpu);
    uint32_t high = 0;
    uint32_t status = 0;
    if (!access || !access->read(MSR_C001_0063, high, status, 0, 0, false))
        return;
    if ((status & CUR_PSTATE_MASK) != unsigned(MEASUREMENT_HARDWARE_INDEX))
        return;
    if (!access->write(MSR_C001_0062, 0, 0, 0, 0, false))
        logWarn << L"Power measurement mode: CPU " << cpu->apicId << L" could not be moved to P0" << std::flush;
}

// Only a value that was read is kept: a failed read drops what an earlier switch saved, so
// that nothing stale is written back.
void AppControllerTaly::save(const CPU* cpu, uint32_t msr, SavedValues& saved)
{
    uint32_t high = 0;
    uint32_t low = 0;
    if (systemAccessor()->msr(cpu)->read(msr, high, low, 0, 0, false))
        saved[cpu] = std::make_pair(high, low);
    else
        saved.erase(cpu);
}

void AppControllerTaly::restore(const CPU* cpu, uint32_t msr, const SavedValues& saved)
{
    MSR* access = systemAccessor()->msr(cpu);
    const auto value = saved.find(cpu);
    if (!access || value == saved.end())
        return;
    if (!access->write(msr, value->second.first, value->second.second, 0, 0, false))
        logWarn << L"Power measurement mode: MSR " << std::hex << msr << std::dec << L" of CPU " << cpu->apicId
                << L" could not be restored" << std::flush;
}

// Only a field that was read is kept, so nothing stale is written back.
void AppControllerTaly::savePStateMaxVals(const CorePStateTable::CorePStateTableList& tables)
{
    m_savedPStateMaxVal.clear();
    for (const CorePStateTable* table : tables) {
        if (table->pstates.empty())
            continue;
        const uint8_t device = NodeRegisterLock::deviceOf(table->pstates.front()->cpu());
        uint8_t value = 0;
        if (!m_savedPStateMaxVal.count(device) && PStateMaxVal::read(systemAccessor()->pci(), device, value))
            m_savedPStateMaxVal[device] = value;
    }
}

void AppControllerTaly::restorePStateMaxVals()
{
    for (const auto& saved : m_savedPStateMaxVal) {
        if (!PStateMaxVal::write(systemAccessor()->pci(), saved.first, saved.second))
            logWarn << L"Power measurement mode: PstateMaxVal of device " << std::hex << unsigned(saved.first)
                    << std::dec << L" could not be restored" << std::flush;
    }
    m_savedPStateMaxVal.clear();
}
