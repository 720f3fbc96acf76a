/*
 * Starts and stops the cores of the whole table as one run, together with the NB threads when the
 * NB mode lets them run beside the cores, and merges the logs after a logged run. A start puts
 * m_running up only once every thread has been accepted, and the signals tell the rest of the
 * window about it. A stop ends the threads, hands the log paths to the merging thread and then
 * reports the end. The merge ends in onConsolidateLogsFinished, which closes the progress dialog.
 * Slots that can fail do their work inside MessageBoxes::guarded.
 */
#include "highlevel/ui/mainwindow/RunControl.h"

#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "app/LogStream.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/CoreController.h"
#include "highlevel/ui/mainwindow/NBRunMode.h"
#include "transition/AllComboTransitionSynchronizer.h"
#include "transition/NBPStateFollower.h"
#include "transition/NBPStateTransitionThread.h"
#include "transition/NodeNBTransitioner.h"
#include "transition/SequentialTransitionSynchronizer.h"
#include "transition/SimultaneousTransitionSynchronizer.h"
#include "transition/SystemTransitioner.h"
#include "transition/SystemTransitionerException.h"
#include "transition/TransitionLogsException.h"

#include <QProgressDialog>
#include <QPushButton>

#include <cstdint>
#include <string>

namespace
{
// The low byte of CorePStateSync is node 0's threshold.
const unsigned int THRESHOLD_MASK = 0xFFu;
const int PROGRESS_INTERVAL_MS = 100;
const int PROGRESS_DONE = 100;

Configuration& config()
{
    return Configuration::instance();
}

void logLine(const wchar_t* text)
{
    logDebug << text << std::flush;
}

// The reason goes into the rich text as it stands and the full stop is added here, so it should
// come without one.
QString logDirectoryRefusal(const char* reason)
{
    return QStringLiteral("<p align=\"center\">") + QString::fromStdString(reason)
           + QStringLiteral(".<br/>Please select another log file location or disable logging</p>");
}
}

// The transitioner is dereferenced here and must not be null. The other pointers are kept as
// given, so the table, its timer and both vectors must stay valid for as long as runs are
// controlled.
RunControl::RunControl(SystemTransitioner* systemTransitioner, QWidget* table, QTimer* updateTimer,
                       int refreshIntervalMs, const std::vector<CoreController*>* coreColumns,
                       const std::vector<NodeNBTransitioner*>* nbControllers)
    : m_systemTransitioner(*systemTransitioner),
      m_table(table),
      m_updateTimer(updateTimer),
      m_refreshIntervalMs(refreshIntervalMs),
      m_coreColumns(coreColumns),
      m_nbControllers(nbControllers),
      m_consolidateThread(systemTransitioner, table),
      m_progressDialog(nullptr),
      m_running(false),
      m_remainingLoops(0)
{
    createProgressDialog();
    connect(&m_consolidateThread, SIGNAL(finished()), this, SLOT(onConsolidateLogsFinished()));
    connect(&m_progressTimer, SIGNAL(timeout()), this, SLOT(updateProgressDialog()));
}

RunControl::~RunControl()
{
    m_progressTimer.stop();
}

void RunControl::createProgressDialog()
{
    m_progressDialog = new QProgressDialog(m_table);
    m_progressDialog->setLabelText(QStringLiteral("Consolidating Logs..."));
    m_progressDialog->setRange(0, PROGRESS_DONE);
    m_progressDialog->setWindowModality(Qt::WindowModal);
    // Without a minimum duration, the setValue(0) at the start of a merge brings the dialog up
    // without Qt's usual delay.
    m_progressDialog->setMinimumDuration(0);
    // The button is disabled because nothing here can break off a merge; the dialog only shows how
    // far it has come.
    QPushButton* cancel = new QPushButton(QStringLiteral("Cancel"), m_progressDialog);
    cancel->setEnabled(false);
    m_progressDialog->setCancelButton(cancel);
    // Qt would show the dialog on its own a few seconds after construction; it belongs on
    // screen only while logs are merged.
    m_progressDialog->reset();
}

void RunControl::stopForDestruction()
{
    m_progressTimer.stop();
    try {
        if (m_running) {
            m_systemTransitioner.stopAll(true);
            m_running = false;
            // Listeners that count running cores get the same signals as after an ordinary stop,
            // so their counts come back down.
            emit allRunning(false);
            emit coresStopped(coreCount());
        } else {
            emit stopCores();
        }
    } catch (const std::exception&) {
        // The transitioner's own destructor still stops and joins every thread.
    }
    // Outside the try block, so the merging thread is joined even when stopping the cores threw.
    m_consolidateThread.wait();
}

// Picks the synchronizer for the configured mode, asks the NB controllers for refusals, starts the
// cores and then the NB threads. Each early return comes before m_running is set and before a
// signal is emitted, so a failed start looks to listeners as if none had been tried.
void RunControl::onExecuteAll()
{
    MessageBoxes::guarded(m_table, [this] {
        // A second start would restart threads that already run.
        if (m_running)
            return;
        const std::string mode = config().child(ConfigKeys::SYNC_MODE).getValue<std::string>();
        const NBRunMode nbMode = NBRunMode::current();
        const std::vector<CoreTransitioner*>& cores = m_systemTransitioner.coreTransitioners();
        const std::vector<NodeNBTransitioner*>& nbControllers = m_systemTransitioner.nbTransitioners();

        // Stays null when the mode is none of the three names below, and is passed to executeAll
        // like that.
        PStateTransitionSynchronizer* synchronizer = nullptr;
        if (mode == "Simultaneous") {
            NBPStateFollower* follower = nullptr;
            // Without NB controllers there is no node 0 to follow; the run goes on without.
            if (nbMode.node0FollowsCores() && !nbControllers.empty()) {
                const unsigned int coreSync = NBRunMode::node0Setting(ConfigKeys::CORE_PSTATE_SYNC);
                follower = new NBPStateFollower;
                // Only the low byte counts: a setting of 0x0503 gives node 0 the threshold 3.
                follower->setThreshold(0, static_cast<uint8_t>(coreSync & THRESHOLD_MASK));
                follower->setController(0, nbControllers.front());
            }
            // The follower is null unless node 0 follows the cores; the other two modes take no
            // follower.
            synchronizer = new SimultaneousTransitionSynchronizer(static_cast<int>(cores.size()), follower);
        } else if (mode == "Sequential") {
            synchronizer = new SequentialTransitionSynchronizer(cores);
        } else if (mode == "All-Combinations") {
            synchronizer = new AllComboTransitionSynchronizer(cores);
        }

        // The NB threads that run beside the cores are asked first: a refused one refuses the run.
        if (nbMode.threadsRunWithCores()) {
            for (NodeNBTransitioner* controller : nbControllers) {
                const std::string refusal = controller->startRefusal();
                if (!refusal.empty()) {
                    // executeAll has not received the synchronizer yet, so it is freed here.
                    // Deleting null, for an unmatched mode, does nothing.
                    delete synchronizer;
                    MessageBoxes::warning(m_table, QStringLiteral("Vantrel Warning"), QString::fromStdString(refusal),
                                          QMessageBox::Ok);
                    return;
                }
            }
        }

        try {
            // The cores go first. When this throws, no NB thread has been started, so the handlers
            // only have to show the error.
            m_systemTransitioner.executeAll(synchronizer);
        } catch (const TransitionLogsException& error) {
            MessageBoxes::warning(m_table, QStringLiteral("Error Creating Log Directory"),
                                  logDirectoryRefusal(error.what()), QMessageBox::Ok);
            return;
        } catch (const SystemTransitionerException& error) {
            MessageBoxes::warning(m_table, QStringLiteral("Vantrel Warning"), QString::fromStdString(error.what()),
                                  QMessageBox::Ok);
            return;
        }

        if (nbMode.threadsRunWithCores()) {
            for (NodeNBTransitioner* controller : nbControllers) {
                if (controller->start(nullptr))
                    continue;
                // The system refused a thread: the run ends before it begins.
                for (NodeNBTransitioner* started : nbControllers)
                    started->stop();
                // The cores are already going by now and must be stopped here: with m_running
                // still false, onStopAll would take its short way out and leave them to the
                // stopCores signal.
                m_systemTransitioner.stopAll(false);
                MessageBoxes::warning(m_table, QStringLiteral("Vantrel Warning"),
                                      QStringLiteral("The transition test cannot start: an NB thread did not start."),
                                      QMessageBox::Ok);
                return;
            }
        }
        // Set before the signals, so that a slot asking isRunning gets the new state.
        m_running = true;
        emit executeAll();
        emit allRunning(true);
        emit coresStarted(coreCount());
    });
}

void RunControl::onStopAll()
{
    // Without a run of the whole table there may still be cores started one by one; the signal
    // leaves stopping them to whoever listens.
    if (!m_running) {
        emit stopCores();
        return;
    }
    MessageBoxes::guarded(m_table, [this] {
        // Only a run that really wrote logs has logs to merge.
        const bool logged = m_systemTransitioner.isLoggedRun();
        // isLoggedRun was asked first because this call ends the run that the question is about.
        m_systemTransitioner.stopAll(false);
        // The mode is read again rather than remembered from the start, so the pairing with
        // onExecuteAll relies on it staying the same during a run.
        if (NBRunMode::current().threadsRunWithCores()) {
            for (NodeNBTransitioner* controller : *m_nbControllers)
                controller->stop();
        }
        // Both must hold: the run wrote logs, and logging is still enabled in the settings when it
        // stops.
        if (logged && config().child(ConfigKeys::GENERAL).child(ConfigKeys::LOGGING_ENABLED).getValue<bool>()) {
            m_progressDialog->setValue(0);
            m_progressTimer.start(PROGRESS_INTERVAL_MS);
            logDebug << L"Start consolidating logs" << std::flush;
            startMerge(m_systemTransitioner.logDirectory(), m_systemTransitioner.logFilePath(), true);
        }
    });
    // These follow the merge's start, so a listener that asks isConsolidating on hearing of the
    // stop already sees a merge that was begun above.
    m_running = false;
    emit stopAll();
    emit allRunning(false);
    emit coresStopped(coreCount());
}

// Gives each column the target and expects one finish report per column, so it has to be called
// after the columns exist.
void RunControl::setMaxLoops(int loopCount)
{
    m_remainingLoops = coreCount();
    for (CoreController* column : *m_coreColumns)
        column->setMaxLoops(loopCount);
}

void RunControl::onCoreFinishedLooping()
{
    // With four columns the count goes 3, 2, 1, 0, and only the fourth report stops the run. The
    // other cores keep looping until then.
    --m_remainingLoops;
    if (m_remainingLoops != 0)
        return;
    onStopAll();
    // Comes after the stop, so the target is not changed under running cores. It also sets the
    // count back to the number of columns for the next use.
    setMaxLoops(0);
    emit loopsCompleted();
}

void RunControl::onDumpPStateTables()
{
    MessageBoxes::guarded(m_table, [this] {
        const QString name = MessageBoxes::getSaveFileName(m_table, QStringLiteral("Dump PState Tables To"), QString(),
                                                           QStringLiteral("Comma Separated Value (*.csv)"));
        // A null name means that the dialog was cancelled.
        if (name.isNull())
            return;
        try {
            m_systemTransitioner.dumpPStateTables(name.toStdString());
        } catch (const SystemTransitionerException& error) {
            MessageBoxes::warning(m_table, QStringLiteral("Vantrel Warning"), QString::fromStdString(error.what()),
                                  QMessageBox::Ok);
        }
    });
}

void RunControl::onReconsolidateLogs()
{
    MessageBoxes::guarded(m_table, [this] {
        // One merge at a time: a second one would change the paths under the first.
        if (isConsolidating())
            return;
        // A logged run's directory and log file are its own until its merge: a reconsolidation
        // now could merge and delete the directory that the cores still write, or be replaced
        // by the run's merge, and the run's merge would have to wait for it. Asked again after
        // the run, it loses nothing.
        if (m_running && m_systemTransitioner.isLoggedRun()) {
            MessageBoxes::warning(m_table, QStringLiteral("Vantrel Warning"),
                                  QStringLiteral("Logs cannot be reconsolidated while a logged run goes. "
                                                 "Stop the run first: its own logs are merged when it stops."),
                                  QMessageBox::Ok);
            return;
        }
        // Both paths are asked for before anything starts, so cancelling either dialog leaves the
        // state untouched.
        const QString directory =
            MessageBoxes::getExistingDirectory(m_table, QStringLiteral("Select Log Directory"), QString());
        if (directory.isNull())
            return;
        const QString file = MessageBoxes::getSaveFileName(m_table, QStringLiteral("Save Consolidated Log To"),
                                                           QString(),
                                                           QStringLiteral("Comma Separated Value (*.csv)"));
        if (file.isNull())
            return;
        m_progressDialog->setValue(0);
        logDebug << L"Start reconsolidating logs" << std::flush;
        startMerge(directory.toStdString(), file.toStdString(), false);
    });
}

void RunControl::onSuspend()
{
    MessageBoxes::guarded(m_table, [this] {
        logLine(L"Suspending");
        // The grid's refresh stops first, so no timed refresh falls between the pausing of the
        // threads and the suspend.
        m_updateTimer->stop();
        m_systemTransitioner.pauseAll();
        if (NBRunMode::current().threadsRunWithCores()) {
            for (NodeNBTransitioner* controller : *m_nbControllers)
                controller->thread().setPaused(true);
        }
        logLine(L"Suspended");
    });
}

// Takes back what onSuspend did, in the same order: the refresh, the cores, then the NB threads
// that run beside them.
void RunControl::onResume()
{
    MessageBoxes::guarded(m_table, [this] {
        logLine(L"Resuming");
        m_updateTimer->start(m_refreshIntervalMs);
        m_systemTransitioner.resumeAll();
        if (NBRunMode::current().threadsRunWithCores()) {
            for (NodeNBTransitioner* controller : *m_nbControllers)
                controller->thread().setPaused(false);
        }
        logLine(L"Resumed");
    });
}

// The merging thread does not touch the dialog; its progress is polled here at each tick of
// m_progressTimer.
void RunControl::updateProgressDialog()
{
    MessageBoxes::guarded(m_table, [this] { m_progressDialog->setValue(m_consolidateThread.currentProgress()); });
}

void RunControl::onConsolidateLogsFinished()
{
    // Joins the merging thread, which posted this call as its last act.
    m_consolidateThread.wait();
    // Cleared before the guarded block, so an error box left open below does not make a finished
    // merge look as if it were still going.
    m_mergePending = false;
    MessageBoxes::guarded(m_table, [this] {
        if (m_consolidateThread.succeeded())
            logLine(L"Finished consolidating logs");
        else
            logWarn << L"Consolidating logs failed: "
                    << QString::fromStdString(m_consolidateThread.errorText()).toStdWString() << std::flush;
        // Stopped before the final value is set, so that no later tick writes to the dialog once
        // it has closed.
        m_progressTimer.stop();
        // Reaching the maximum makes Qt reset and hide the dialog. This happens after a failure
        // too, before the error box opens.
        m_progressDialog->setValue(PROGRESS_DONE);
        if (!m_consolidateThread.succeeded()) {
            MessageBoxes::warning(m_table, QStringLiteral("Error Consolidating Logs"),
                                  QString::fromStdString(m_consolidateThread.errorText()), QMessageBox::Ok);
        }
    });
    // Emitted after success and failure alike, so whoever waits for the merge is released either
    // way.
    emit logConsolidationComplete();
}

bool RunControl::isConsolidating() const
{
    return m_mergePending || m_consolidateThread.isRunning();
}

void RunControl::startMerge(const std::string& logDirectory, const std::string& logFile, bool ofRun)
{
    // A refused call changes nothing, so mergesRunLogs keeps describing the merge that is under
    // way.
    if (isConsolidating())
        return;
    // Set before the thread starts, since a short merge could end before start returns.
    m_mergePending = true;
    m_mergeOfRun = ofRun;
    m_consolidateThread.start(logDirectory, logFile);
    // A thread that could not be created never reports its end.
    if (!m_consolidateThread.isRunning() && !m_consolidateThread.isFinished())
        m_mergePending = false;
}
