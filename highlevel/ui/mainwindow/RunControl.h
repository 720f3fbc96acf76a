#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_RUNCONTROL_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_RUNCONTROL_H

#include "highlevel/ui/mainwindow/ConsolidateThread.h"

#include <QObject>
#include <QTimer>

#include <string>
#include <vector>

class CoreController;
class NodeNBTransitioner;
class QProgressDialog;
class QWidget;
class SystemTransitioner;

// The runs of the whole table: Execute All and Stop All, loop targets, suspend and resume,
// table dumps and the merge of a run's logs with its progress dialog. The table controller
// owns it, forwards its slots to it and passes its signals on; its dialogs sit on the table.
class RunControl : public QObject
{
    Q_OBJECT

public:
    // The columns and controllers are the table's; they are read at each call.
    RunControl(SystemTransitioner* systemTransitioner, QWidget* table, QTimer* updateTimer, int refreshIntervalMs,
               const std::vector<CoreController*>* coreColumns, const std::vector<NodeNBTransitioner*>* nbControllers);
    ~RunControl() override;

    bool isRunning() const { return m_running; }
    bool isConsolidating() const;
    // Whether the merge under way, or else the last one, merges the logs of a run of all
    // cores rather than a directory the user picked.
    bool mergesRunLogs() const { return m_mergeOfRun; }
    QProgressDialog* progressDialog() const { return m_progressDialog; }
    ConsolidateThread& consolidateThread() { return m_consolidateThread; }
    // Before the table goes: a run still going is stopped and a merge waited for.
    void stopForDestruction();

signals:
    void executeAll();
    void stopAll();
    void allRunning(bool running);
    void coresStarted(int count);
    void coresStopped(int count);
    void stopCores();
    void loopsCompleted();
    void logConsolidationComplete();

public slots:
    void onExecuteAll();
    void onStopAll();
    void setMaxLoops(int loopCount);
    void onCoreFinishedLooping();
    void onSuspend();
    void onResume();
    void onDumpPStateTables();
    void onReconsolidateLogs();
    void onConsolidateLogsFinished();
    void updateProgressDialog();

private:
    void createProgressDialog();
    void startMerge(const std::string& logDirectory, const std::string& logFile, bool ofRun);
    int coreCount() const { return static_cast<int>(m_coreColumns->size()); }

    SystemTransitioner& m_systemTransitioner;
    QWidget* m_table;
    QTimer* m_updateTimer;
    int m_refreshIntervalMs;
    const std::vector<CoreController*>* m_coreColumns;
    const std::vector<NodeNBTransitioner*>* m_nbControllers;
    ConsolidateThread m_consolidateThread;
    // Set from the start of a merge until its end has been handled: the thread may end before
    // the stop that started it is over, and whoever waits for the merge must still see it.
    bool m_mergePending = false;
    bool m_mergeOfRun = false;
    QTimer m_progressTimer;
    QProgressDialog* m_progressDialog;
    bool m_running;
    int m_remainingLoops;
};

#endif
