#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERTALY_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERTALY_H

#include "highlevel/ui/mainwindow/AppController.h"

#include <cstdint>
#include <map>
#include <utility>

class CorePStateTable;
class CorePStateTableTaly;
class CPU;

// The main window on Taly processors. Processors with the B1b FMax workaround get the power
// measurement mode, which moves each table's P0 to hardware index 4 and disables P-state
// register 0, and a warning before the tables are loaded from the MSRs or fused registers,
// whose order the workaround spoils.
class AppControllerTaly : public AppController
{
    Q_OBJECT

public:
    static constexpr uint32_t MSR_C001_0064 = 0xC0010064u;  // P-state register 0
    static constexpr uint32_t MSR_C001_0068 = 0xC0010068u;  // P-state register 4
    static constexpr uint32_t MSR_C001_0062 = 0xC0010062u;  // P-state control
    static constexpr uint32_t MSR_C001_0063 = 0xC0010063u;  // P-state status
    static constexpr uint32_t CUR_PSTATE_MASK = 0x7u;
    // Where the power measurement mode moves P0.
    static const int MEASUREMENT_HARDWARE_INDEX = 4;

    AppControllerTaly(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager);
    ~AppControllerTaly() override;

signals:
    void pstateTablesModified();

public slots:
    void onLoadMSRs() override;
    void onLoadFused() override;
    void onUsePStateToggled(bool enabled);
    void onPowerMeasurementModeToggled(bool enabled);
    void onConfigLoaded();

protected:
    void runStateChanged() override;

private:
    // A register value as high and low halves.
    typedef std::map<const CPU*, std::pair<uint32_t, uint32_t>> SavedValues;

    const CorePStateTableTaly* firstTable() const;
    bool firstTableHasFMaxWorkaround() const;
    void warnOfFMaxWorkaround();
    void takePowerMeasurementMode();
    void powerMeasurementOn();
    void powerMeasurementOff();
    void leaveMeasurementCopy(const CPU* cpu);
    bool moveP0ToIndex4(CorePStateTable& table);
    void save(const CPU* cpu, uint32_t msr, SavedValues& saved);
    void restore(const CPU* cpu, uint32_t msr, const SavedValues& saved);
    void savePStateMaxVals(const CorePStateTable::CorePStateTableList& tables);
    void restorePStateMaxVals();

    SavedValues m_saved0064;
    SavedValues m_saved0068;
    // PstateMaxVal (D18F3xDC[10:8]) of each node device as the mode found it; the mode's
    // tables move it to index 4, so switching off puts it back.
    std::map<uint8_t, uint8_t> m_savedPStateMaxVal;
    // Where the tables came from before the mode went on; switching it off reloads from there.
    CorePStateTable::Source m_sourceBeforeMeasurement = CorePStateTable::Pss;
};

#endif
