#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_PSTATETABLECONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_PSTATETABLECONTROLLER_H

#include "highlevel/ui/mainwindow/NodeColumns.h"
#include "highlevel/ui/mainwindow/RunControl.h"
#include "highlevel/ui/mainwindow/RunLock.h"
#include "highlevel/ui/mainwindow/RunSettings.h"
#include "lowlevel/HTControl.h"
#include "lowlevel/HTDeviceList.h"
#include "lowlevel/HTInfo.h"
#include "pstates/CorePStateTable.h"
#include "transition/SystemTransitioner.h"

#include <QFrame>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class AuxiliaryRow;
class ConfigController;
class CoreController;
class PStateLabelsController;
class QFrame;
class QGridLayout;
class GridScrollArea;
class QGroupBox;
class QLabel;
class SuspendResumeListener;
class SystemAccessor;
class SystemInfoController;

namespace Ui
{
class PStateTableView;
}

// The central widget of the main window: the grid of nodes, cores and P-state buttons,
// refreshed every 100 ms. Owns the system transitioner and through it every transition
// object; creates the settings dialog and the System Information window; reloads the
// tables. Its parts, each with a concern of its own: the NB and memory columns
// (NodeColumns), the runs (RunControl) and the settings applied to the transition objects
// (RunSettings). The table keeps the run slots and signals that the windows and columns
// connect to and hands them to RunControl; what a part knows is asked of the part itself.
class PStateTableController : public QWidget
{
    Q_OBJECT

public:
    static const int MAX_CORES_PER_BAND = 24;
    static const int REFRESH_INTERVAL_MS = 100;

    // Throws what the system transitioner's constructor throws.
    PStateTableController(SystemAccessor* systemAccessor, QWidget* parent);
    ~PStateTableController() override;

    void createCoreControllers();
    void createNBControllers();
    void createMemoryControllers();
    void clearElements();

    SystemTransitioner* systemTransitioner() { return &m_systemTransitioner; }
    ConfigController* configController() const { return m_configController; }
    SystemInfoController* systemInfoController() const { return m_systemInfo; }
    bool isConsolidating() const;
    void requestStopNB();
    // Stops what runs and, when "restoreRegisters" asks for it, writes the saved registers
    // back, once: the window's close does it, else the destructor. False when a register
    // could not be written back.
    bool restoreRegistersAtExit();

    // What the grid is made of, for the window and for tests.
    const std::vector<CoreController*>& coreControllers() const { return m_coreControllers; }
    const std::vector<PStateLabelsController*>& labelColumns() const { return m_labelColumns; }
    const std::vector<QFrame*>& separators() const { return m_separators; }
    QGridLayout* coreGrid() const { return m_coreGrid; }
    QTimer& updateTimer() { return m_updateTimer; }
    // The form's widgets.
    QLabel* loadErrorLabel() const;
    QLabel* tableSourceLabel() const;
    QGroupBox* processorFrame() const;
    GridScrollArea* gridScrollArea() const;
    QGroupBox* nbFrame() const;
    QGroupBox* memoryFrame() const;
    // The parts: the NB and memory grids, the runs and the settings applied to them.
    const NodeColumns& nodeColumns() const { return *m_nodeColumns; }
    RunControl& runControl() { return *m_runControl; }
    const RunSettings& runSettings() const { return m_runSettings; }
    // Locked while cores or solo NB runs go; the windows ask it too.
    const RunLock& runLock() const { return m_runLock; }
    // The pages take the configuration in the tree (a loaded file or the command line's
    // settings). A page that fails, or a register write that fails, fails the load: every
    // register it wrote is put back as it was, the tables, pages and boxes show the registers,
    // and the window follows the general settings; false, with `failure` naming what failed and
    // any register that could not be put back. False while cores or NB runs go (logged).
    bool applyConfiguration(QString& failure);
    // What the last onConfigLoaded could not apply; empty when it applied all of it.
    const QString& loadFailure() const { return m_loadFailure; }
    // Whether onConfigLoaded shows its failure in the configuration error box (by default);
    // the command line says it in its own error instead.
    void setLoadFailureShown(bool shown) { m_loadFailureShown = shown; }

signals:
    // Grid
    void clearPStates();
    void clearNBPStates();
    void clearMemoryPStates();
    // Run control
    void executeAll();
    void stopAll();
    void allRunning(bool running);
    void coresStarted(int count);
    void coresStopped(int count);
    void NBSoloStarted();
    void NBSoloStopped();
    void stopCores();
    void allUp();
    void allDown();
    void stopNB();
    void loopsCompleted();
    void logConsolidationComplete();
    // Settings
    void configChanged();

public slots:
    // Grid
    void pstatesUpdated();
    void nbpstatesUpdated();
    void memorypstatesUpdated();
    void onShowSystemInfo();
    // Run control
    void onExecuteAll();
    void onStopAll();
    void setMaxLoops(int loopCount);
    void onCoreFinishedLooping();
    void onCoreStarted();
    void onCoreStopped();
    void onNBSoloStarted();
    void onNBSoloStopped();
    void onAllUp();
    void onAllDown();
    void onSuspend();
    void onResume();
    void onDumpPStateTables();
    void onReconsolidateLogs();
    void onConsolidateLogsFinished();
    void updateProgressDialog();
    // Settings and reloads
    void onConfigChanged();
    void loadPStates(CorePStateTable::Source source);
    // loadPStates after the caller restored P-state registers: when the load fails, the
    // tables are read from the MSRs again.
    void loadPStatesOverRestoredRegisters(CorePStateTable::Source source);
    void rereadPStates();
    void loadNBPStates();
    void configControllerModifiedPStates();
    void pstatesModifiedExternally();
    // applyConfiguration, its failure kept (loadFailure) and said in the configuration error
    // box; a load refused while runs go is only logged.
    void onConfigLoaded();
    void onAutoModeSet(bool automatic);

private:
    void writeStartupConfiguration();
    void passRunSignalsOn();
    void createConfigController();
    void connectCoreController(CoreController* column);
    PStateLabelsController* newLabelColumn();
    PStateLabelsController* labelColumnOfBand(size_t band);
    QFrame* addSeparator(QFrame::Shape shape, int row, int column, int rowSpan, int columnSpan);
    void addAuxiliaryRows(const std::pair<CorePState*, CorePStateTable*>& pair, PStateLabelsController* labels,
                          int baseRow, int rows, int column);
    void showTableSource();
    void showLoadError(const QString& text);
    // readOnly: the tables are read from the source as the registers hold them, without the
    // restore a firmware source brings (a re-read after a configuration load).
    void load(CorePStateTable::Source source, bool registersRestored, bool readOnly = false);
    // Grid and settings pages take the transitioner's new tables.
    void takeLoadedTables();
    bool restoreRegistersOnce();
    CorePStateTable::Source tableSource();
    void showRegistersAfterFailedLoad(CorePStateTable::Source sourceBefore);

    SystemAccessor* m_systemAccessor;
    SystemTransitioner m_systemTransitioner;
    RunSettings m_runSettings;
    std::vector<CoreController*> m_coreControllers;
    std::vector<PStateLabelsController*> m_labelColumns;
    std::vector<QFrame*> m_separators;
    std::vector<AuxiliaryRow*> m_auxiliaryRows;
    QTimer m_updateTimer;
    HTDeviceList m_htDevices;
    HTControl m_htControl;
    HTInfo m_htInfo;
    QGridLayout* m_coreGrid;
    ConfigController* m_configController;
    // Runs going, so that a configuration load never lands in the middle of one.
    RunLock m_runLock;
    QString m_loadFailure;
    bool m_loadFailureShown = true;
    SystemInfoController* m_systemInfo;
    SuspendResumeListener* m_listener;

    // The form "PStateTableView".
    std::unique_ptr<Ui::PStateTableView> m_ui;

    // Made once the form's frames and the timer are there.
    std::unique_ptr<NodeColumns> m_nodeColumns;
    std::unique_ptr<RunControl> m_runControl;
    bool m_registersRestored = false;
};

#endif
