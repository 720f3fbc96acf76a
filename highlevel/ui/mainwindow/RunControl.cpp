// Run control of the P-state table controller: Execute All, Stop All, loop targets, table
// dumps and reconsolidation. The rest of the class is in PStateTableController.cpp.

#include "highlevel/ui/mainwindow/PStateTableController.h"

#include "app/Configuration.h"
#include "app/LogStream.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/CoreController.h"
#include "highlevel/ui/mainwindow/NBRunMode.h"
#include "transition/AllComboTransitionSynchronizer.h"
#include "transition/NBPStateFollower.h"
#include "transition/NodeNBTransitioner.h"
#include "transition/SequentialTransitionSynchronizer.h"
#include "transition/SimultaneousTransitionSynchronizer.h"
#include "transition/SystemTransitionerException.h"
#include "transition/TransitionLogsException.h"

#include <QProgressDialog>

#include <cstdint>
#include <string>

namespace
{
// The low byte of CorePStateSync is node 0's threshold.
const unsigned int THRESHOLD_MASK = 0xFFu;
const int PROGRESS_INTERVAL_MS = 100;

Configuration& config()
{
    return Configuration::instance();
}

QString logDirectoryRefusal(const char* reason)
{
    return QStringLiteral("<p align=\"center\">") + QString::fromStdString(reason)
           + QStringLiteral(".<br/>Please select another log file location or disable logging</p>");
}
}

void PStateTableController::onExecuteAll()
{
    MessageBoxes::guarded(this, [this] {
        // A second start would restart threads that already run.
        if (m_running)
            return;
        const std::string mode = config().child("syncmode").getValue<std::string>();
        const NBRunMode nbMode = NBRunMode::current();
        const std::vector<CoreTransitioner*>& cores = m_systemTransitioner.coreTransitioners();
        const std::vector<NodeNBTransitioner*>& nbControllers = m_systemTransitioner.nbTransitioners();

        PStateTransitionSynchronizer* synchronizer = nullptr;
        if (mode == "Simultaneous") {
            NBPStateFollower* follower = nullptr;
            // Without NB controllers there is no node 0 to follow; the run goes on without.
            if (nbMode.node0FollowsCores() && !nbControllers.empty()) {
                const unsigned int coreSync = NBRunMode::node0Setting("CorePStateSync");
                follower = new NBPStateFollower;
                follower->setThreshold(0, static_cast<uint8_t>(coreSync & THRESHOLD_MASK));
                follower->setController(0, nbControllers.front());
            }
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
                    delete synchronizer;
                    MessageBoxes::warning(this, QStringLiteral("Vantrel Warning"), QString::fromStdString(refusal),
                                          QMessageBox::Ok);
                    return;
                }
            }
        }

        try {
            m_systemTransitioner.executeAll(synchronizer);
        } catch (const TransitionLogsException& error) {
            MessageBoxes::warning(this, QStringLiteral("Error Creating Log Directory"),
                                  logDirectoryRefusal(error.what()), QMessageBox::Ok);
            return;
        } catch (const SystemTransitionerException& error) {
            MessageBoxes::warning(this, QStringLiteral("Vantrel Warning"), QString::fromStdString(error.what()),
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
                m_systemTransitioner.stopAll(false);
                MessageBoxes::warning(this, QStringLiteral("Vantrel Warning"),
                                      QStringLiteral("The transition test cannot start: an NB thread did not start."),
                                      QMessageBox::Ok);
                return;
            }
        }
        m_running = true;
        emit executeAll();
        emit allRunning(true);
        emit coresStarted(static_cast<int>(m_coreControllers.size()));
    });
}

void PStateTableController::onStopAll()
{
    if (!m_running) {
        emit stopCores();
        return;
    }
    MessageBoxes::guarded(this, [this] {
        // Only a run that really wrote logs has logs to merge.
        const bool logged = m_systemTransitioner.isLoggedRun();
        m_systemTransitioner.stopAll(false);
        if (NBRunMode::current().threadsRunWithCores()) {
            for (NodeNBTransitioner* controller : m_nbControllers)
                controller->stop();
        }
        if (logged && config().child("general").child("loggingEnabled").getValue<bool>()) {
            m_progressDialog->setValue(0);
            m_progressTimer.start(PROGRESS_INTERVAL_MS);
            logDebug << L"Start consolidating logs" << std::flush;
            startMerge(m_systemTransitioner.logDirectory(), m_systemTransitioner.logFilePath());
        }
    });
    m_running = false;
    emit stopAll();
    emit allRunning(false);
    emit coresStopped(static_cast<int>(m_coreControllers.size()));
}

void PStateTableController::setMaxLoops(int loopCount)
{
    m_remainingLoops = static_cast<int>(m_coreControllers.size());
    for (CoreController* column : m_coreControllers)
        column->setMaxLoops(loopCount);
}

void PStateTableController::onCoreFinishedLooping()
{
    --m_remainingLoops;
    if (m_remainingLoops != 0)
        return;
    onStopAll();
    setMaxLoops(0);
    emit loopsCompleted();
}

void PStateTableController::onDumpPStateTables()
{
    MessageBoxes::guarded(this, [this] {
        const QString name = MessageBoxes::getSaveFileName(this, QStringLiteral("Dump PState Tables To"), QString(),
                                                           QStringLiteral("Comma Separated Value (*.csv)"));
        if (name.isNull())
            return;
        try {
            m_systemTransitioner.dumpPStateTables(name.toStdString());
        } catch (const SystemTransitionerException& error) {
            MessageBoxes::warning(this, QStringLiteral("Vantrel Warning"), QString::fromStdString(error.what()),
                                  QMessageBox::Ok);
        }
    });
}

void PStateTableController::onReconsolidateLogs()
{
    MessageBoxes::guarded(this, [this] {
        // One merge at a time: a second one would change the paths under the first.
        if (isConsolidating())
            return;
        const QString directory =
            MessageBoxes::getExistingDirectory(this, QStringLiteral("Select Log Directory"), QString());
        if (directory.isNull())
            return;
        const QString file = MessageBoxes::getSaveFileName(this, QStringLiteral("Save Consolidated Log To"),
                                                           QString(),
                                                           QStringLiteral("Comma Separated Value (*.csv)"));
        if (file.isNull())
            return;
        m_progressDialog->setValue(0);
        logDebug << L"Start reconsolidating logs" << std::flush;
        startMerge(directory.toStdString(), file.toStdString());
    });
}
