#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSEDITORBRIX_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_TRANSITIONSETTINGSEDITORBRIX_H

#include "lowlevel/TransitionTimingsBrix.h"

#include <QWidget>

#include <optional>
#include <vector>

class Configuration;
class CorePStateTable;
class SystemAccessor;

namespace Ui {
class TransitionSettingsViewBrix;
}

// The Brix transition timing record of one node ("TransitionSettingsViewBrix"): shows the
// record of the first P-state of the node's first table, writes an applied record (a save's or
// a configuration load's) into every P-state of the node's tables, and mirrors the widgets in
// the node's configuration element. Without a Brix P-state to read from, the editor shows the
// defaults, is disabled and applies nothing.
class TransitionSettingsEditorBrix : public QWidget
{
    Q_OBJECT

public:
    typedef std::vector<CorePStateTable*> Tables;

    // Widget ranges: the widths of the fields in the FID/VID control word, so that nothing
    // shown or stored wraps there (the stop-grant count travels divided by 200 in 7 bits).
    static constexpr int VOLT_STABILIZATION_TIME_MAX = 127;
    static constexpr int STOP_GRANT_TIMEOUT_COUNT_MAX = 25599;
    static constexpr int CODE_MAX = 3;

    // The tables are the node's (not owned); nodeId is the key index when no table names one.
    TransitionSettingsEditorBrix(SystemAccessor* accessor, const Tables& tables, int nodeId,
                                 QWidget* parent);
    ~TransitionSettingsEditorBrix() override;

    void setTables(const Tables& tables);
    void reloadTimings();
    void applyTimings(const TransitionTimingsBrix& timings);
    void showTimings();
    void storeConfig();
    // The node's keys applied as a save applies a record; a key outside its field refuses the
    // load before anything is applied.
    void loadConfig();
    // The register-field keys loadConfig takes, taken alone: one outside its field throws
    // ConfigException; nothing is written.
    void checkConfig() const;
    TransitionTimingsBrix timings() const { return m_timings; }

    // Whether a Brix P-state backs the editor.
    bool hasPStates() const;
    int nodeIndex() const { return m_nodeIndex; }

signals:
    void change();

private slots:
    void onWriteToPort80(bool on);
    void onRampVoltOffset(int code);
    void onIsochronusReliefTime(int code);
    void onVoltStabilizationTime(int value);
    void onStopGrantTimeoutCount(int value);

private:
    void setWidgets();
    Configuration& key(const char* name) const;
    // The record of the first P-state; the defaults without one.
    TransitionTimingsBrix pstatesRecord() const;
    void giveToPStates(const TransitionTimingsBrix& timings);

    Tables m_tables;
    TransitionTimingsBrix m_timings;
    // The record last applied: its P-states' requests carry it, as the other families' timing
    // registers hold theirs, so tables made anew (a load's or a firmware load's) take it too.
    std::optional<TransitionTimingsBrix> m_applied;
    int m_nodeIndex;
    Ui::TransitionSettingsViewBrix* m_ui;
};

#endif
