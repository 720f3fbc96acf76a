#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_CONFIGCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_CONFIGCONTROLLER_H

#include "features/NBPStateTable.h"
#include "lowlevel/CPUTopology.h"
#include "pstates/CorePStateTable.h"

#include <QDialog>

#include <list>
#include <string>

class CPU;
class Node;
class QCloseEvent;
class QShowEvent;
class SystemAccessor;

namespace Ui {
class ConfigView;
}

// The settings dialog "Vantrel - Settings". Made once by the table controller and shown again
// and again. Its constructor writes every configuration key that the dialog and its per-CPU
// and per-node pages own, with their defaults and types, so that the command line and
// configuration files find them before the dialog is ever shown. The table controller
// follows it through its signals.
class ConfigController : public QDialog
{
    Q_OBJECT

public:
    // None of the pointers is owned; the NB table list is null on machines without NB
    // P-states.
    ConfigController(SystemAccessor* systemAccessor,
                     CorePStateTable::CorePStateTableList* pstateTables,
                     NBPStateTable::NBPStateTableList* nbPStateTables, QWidget* parent,
                     Qt::WindowFlags flags = Qt::WindowFlags());
    ~ConfigController() override;

    // Tell the pages that the owner rebuilt its core or NB P-state tables.
    void emitPStatesLoaded(CorePStateTable::CorePStateTableList* tables);
    void emitNBPStatesLoaded(NBPStateTable::NBPStateTableList* tables);

    // Appends the integers of a custom transition order ("2, 0,1": commas or blanks between
    // them) to `order`. False at the first token that is no 32-bit integer; the integers read
    // before it stay appended. An empty text is read whole and appends nothing.
    static bool parseCustomOrder(const std::string& text, std::list<int>& order);

    // Esc: a cancel, refused like a close while tests run.
    void reject() override;

signals:
    void AutoModeSet(bool automatic);
    void saveCPUs(CPUTopology::CPUs& cpus);
    void cancel();
    void pstatesModified();
    void pstatesLoaded(CorePStateTable::CorePStateTableList* tables);
    void configChanged();
    void configLoaded();
    void reloadPStates(CorePStateTable::Source source);
    void pstatesAllowUnfusedToggled(bool allow);
    void reloadNBPStates();
    void nbpstatesLoaded(NBPStateTable::NBPStateTableList* tables);
    void configMadeVisible();

public slots:
    void onAutoModeSet(bool automatic);
    // A configuration was loaded and committed (a file, or the command line): the dialog and
    // its pages show it and the owner is told. Errors of the pages reach the caller, which
    // reports them.
    void onConfigLoaded();
    void showGeneral();
    void showCPU(const CPU& cpu);
    void showConfigNode(const Node& node);
    void onreloadNBPStates();
    void showEvent(QShowEvent* event) override;
    // Counts of running core and solo NB test runs; while any runs the dialog cannot be
    // closed.
    void onCoresStarted(int count);
    void onCoresStopped(int count);
    void onSoloNBStarted();
    void onSoloNBStopped();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void onCancel();
    void onChangeGeneral();
    void onChangeCPUs();
    void onPStatesModified();

private:
    void writeGeneralDefaults();
    void writePerCPUDefaults();
    void writeNodeDefaults();
    void refreshFromConfig();
    bool testsRunning() const;
    bool loadBoostSettings();
    void warnBoostSettingsNotLoaded();

    SystemAccessor* m_systemAccessor;
    bool m_generalChanged;
    bool m_cpusChanged;
    bool m_pstatesModified;
    Ui::ConfigView* m_ui;
    int m_runningCores;
    int m_soloNBRuns;
};

#endif
