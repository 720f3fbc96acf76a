#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_RUNSETTINGS_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_RUNSETTINGS_H

class SyncRandomPicker;
class SystemTransitioner;

// The settings that shape a run, applied to the transition objects: each core's order and
// delays (with the picker the Random orders share), the sort mode of the P-state order, the
// log file and the automatic mode.
class RunSettings
{
public:
    explicit RunSettings(SystemTransitioner* systemTransitioner);
    RunSettings(const RunSettings&) = delete;
    RunSettings& operator=(const RunSettings&) = delete;

    void applyCoreSettings();
    void applyLogFilePath();
    // A sort mode the settings name; an unknown one leaves the order as it is.
    void applySortMode();
    void setAutomaticMode(bool automatic);

    SyncRandomPicker* randomPicker() const { return m_randomPicker; }
    // Once no core thread can draw from it any more.
    void deleteRandomPicker();

private:
    SystemTransitioner& m_systemTransitioner;
    SyncRandomPicker* m_randomPicker;
};

#endif
