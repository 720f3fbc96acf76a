#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_PSTATETABLECONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_PSTATETABLECONTROLLER_H

#include "highlevel/ui/mainwindow/ConsolidateThread.h"
#include "highlevel/ui/mainwindow/RunLock.h"
#include "lowlevel/HTControl.h"
#include "lowlevel/HTDeviceList.h"
#include "lowlevel/HTInfo.h"
#include "pstates/CorePStateTable.h"
#include "transition/SystemTransitioner.h"

#include <QFrame>
#include <QTimer>
#include <QWidget>

#include <vector>

class AuxiliaryRow;
class ConfigController;
class CoreController;
class MemoryButtons;
class MemoryPStateLabelsController;
class NBButtons;
class NBPStateLabelsController;
class NodeMemoryTransitioner;
class NodeNBTransitioner;
class PStateLabelsController;
class QFrame;
class QGridLayout;
class GridScrollArea;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QProgressDialog;
class QVBoxLayout;
class SuspendResumeListener;
class SyncRandomPicker;
class SystemAccessor;
class SystemInfoController;

// The central widget of the main window: the grid of nodes, cores and P-state buttons,
// refreshed every 100 ms. Owns the system transitioner and through it every transition
// object; creates the settings dialog and the System Information window; starts, stops,
// pauses and resumes runs and applies the settings to the transition objects.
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

    // What the grid is made of, for the window and for tests.
    const std::vector<CoreController*>& coreControllers() const { return m_coreControllers; }
    const std::vector<PStateLabelsController*>& labelColumns() const { return m_labelColumns; }
    const std::vector<QFrame*>& separators() const { return m_separators; }
    QGridLayout* coreGrid() const { return m_coreGrid; }
    QTimer& updateTimer() { return m_updateTimer; }
    QLabel* loadErrorLabel() const { return m_loadErrorLabel; }
    QLabel* tableSourceLabel() const { return m_tableSourceLabel; }
    QGroupBox* processorFrame() const { return m_processorFrame; }
    GridScrollArea* gridScrollArea() const { return m_gridScrollArea; }
    QGroupBox* nbFrame() const { return m_NBFrame; }
    QGroupBox* memoryFrame() const { return m_MemoryFrame; }
    const std::vector<NBButtons*>& nbColumns() const { return m_nbColumns; }
    const std::vector<NBPStateLabelsController*>& nbLabelColumns() const { return m_nbLabelColumns; }
    QGridLayout* nbGrid() const { return m_nbGrid; }
    bool isNBShown() const { return m_nbShown; }
    const std::vector<MemoryButtons*>& memoryColumns() const { return m_memoryColumns; }
    const std::vector<MemoryPStateLabelsController*>& memoryLabelColumns() const { return m_memoryLabelColumns; }
    QGridLayout* memoryGrid() const { return m_memoryGrid; }
    bool isMemoryShown() const { return m_memoryShown; }
    QProgressDialog* progressDialog() const { return m_progressDialog; }
    ConsolidateThread& consolidateThread() { return m_consolidateThread; }
    SyncRandomPicker* randomPicker() const { return m_randomPicker; }
    bool isRunning() const { return m_running; }
    // Locked while cores or solo NB runs go; the windows ask it too.
    const RunLock& runLock() const { return m_runLock; }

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
    void loadNBPStates();
    void configControllerModifiedPStates();
    void pstatesModifiedExternally();
    void onConfigLoaded();
    void onAutoModeSet(bool automatic);

private:
    void startMerge(const std::string& logDirectory, const std::string& logFile);
    void setupUi();
    void writeStartupConfiguration();
    void createProgressDialog();
    void createConfigController();
    void applyCoreSettings();
    void applyLogFilePath();
    void connectCoreController(CoreController* column);
    void connectNBColumn(NBButtons* column);
    void deleteNBAndMemoryColumns();
    PStateLabelsController* newLabelColumn();
    PStateLabelsController* labelColumnOfBand(size_t band);
    QFrame* addSeparator(QFrame::Shape shape, int row, int column, int rowSpan, int columnSpan);
    void addAuxiliaryRows(const std::pair<CorePState*, CorePStateTable*>& pair, PStateLabelsController* labels,
                          int baseRow, int rows, int column);
    void showTableSource();
    void showLoadError(const QString& text);
    void stopEverythingForDestruction();

    SystemAccessor* m_systemAccessor;
    SystemTransitioner m_systemTransitioner;
    ConsolidateThread m_consolidateThread;
    // Set from the start of a merge until its end has been handled: the thread may end before
    // the stop that started it is over, and whoever waits for the merge must still see it.
    bool m_mergePending = false;
    std::vector<CoreController*> m_coreControllers;
    std::vector<PStateLabelsController*> m_labelColumns;
    std::vector<QFrame*> m_separators;
    std::vector<AuxiliaryRow*> m_auxiliaryRows;
    QTimer m_updateTimer;
    QTimer m_progressTimer;
    HTDeviceList m_htDevices;
    HTControl m_htControl;
    HTInfo m_htInfo;
    QGridLayout* m_coreGrid;
    ConfigController* m_configController;
    // Runs going, so that a configuration load never lands in the middle of one.
    RunLock m_runLock;
    SystemInfoController* m_systemInfo;
    SyncRandomPicker* m_randomPicker;
    SuspendResumeListener* m_listener;
    QProgressDialog* m_progressDialog;
    bool m_running;
    int m_remainingLoops;

    // The form "PStateTableView".
    QVBoxLayout* verticalLayout_2;
    QVBoxLayout* verticalLayout;
    QLabel* m_loadErrorLabel;
    QLabel* m_tableSourceLabel;
    QLabel* m_pstateLimitLabel;
    QHBoxLayout* horizontalLayout;
    QGroupBox* m_NBFrame;
    QGroupBox* m_MemoryFrame;
    QGroupBox* m_processorFrame;
    GridScrollArea* m_gridScrollArea;

    QGridLayout* m_nbGrid;
    std::vector<NBButtons*> m_nbColumns;
    std::vector<NBPStateLabelsController*> m_nbLabelColumns;
    bool m_nbShown;
    std::vector<NodeNBTransitioner*> m_nbControllers;
    std::vector<NodeMemoryTransitioner*> m_memoryControllers;
    QGridLayout* m_memoryGrid;
    std::vector<MemoryButtons*> m_memoryColumns;
    std::vector<MemoryPStateLabelsController*> m_memoryLabelColumns;
    bool m_memoryShown;
};

#endif
