#include "highlevel/ui/mainwindow/AppController.h"

#include "ui_AppView.h"

#include "app/Appender.h"
#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "app/ConfigurationFile.h"
#include "app/LogStream.h"
#include "app/Logger.h"
#include "app/Product.h"
#include "highlevel/ui/HeldMessageBoxes.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/ConsolidateThread.h"
#include "highlevel/ui/mainwindow/GridScrollArea.h"
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "highlevel/ui/mainwindow/WindowSwitches.h"
#include "transition/CommandlineController.h"
#include "transition/SystemTransitioner.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "app/ValueIterator.h"
#include "app/ChildIterator.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/HelpFile.h"
#include "lowlevel/PowerScheme.h"
#include "lowlevel/PowerSchemeManager.h"
#include "lowlevel/SystemAccessor.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QTextStream>

#include <stdexcept>

namespace
{
const char* const CONFIG_FILTER = "Vantrel Config (*.vnx)";

int colourEntries()
{
    Configuration& config = Configuration::instance();
    ValueIterator colours = config.child(ConfigKeys::CPU_SETTINGS).child(ConfigKeys::COLORS).begin();
    int count = 0;
    for (ChildIterator child = colours.childrenBegin(); child != colours.childrenEnd(); ++child)
        ++count;
    return count;
}
}

AppController::AppController(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager,
                             QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags),
      m_systemAccessor(systemAccessor),
      m_powerSchemeManager(powerSchemeManager),
      m_tableController(nullptr),
      m_commandlineController(nullptr),
      m_ui(new Ui::AppView),
      m_previousScheme(productId),
      m_closePending(false),
      m_closeDelayDone(false),
      m_commandlineRun(false),
      m_exitCode(0)
{
    Logger logger;
    logger.setThreshold(LogLevel::DEBUG);
    LogStream log(&logger, LogLevel::DEBUG);

    log << L"Checking FIDVID capable" << std::flush;
    checkPStateControl();

    log << L"AppController setup form" << std::flush;
    m_ui->setupUi(this);
    setWindowTitle(QString::fromStdString(windowTitleWithBanner(productName, productVersion)));
    connectWindowActions();

    log << L"Create PStateTableController" << std::flush;
    m_tableController = new PStateTableController(m_systemAccessor, this);
    connectTableController();
    setCentralWidget(m_tableController);

    log << L"Create CommandlineController" << std::flush;
    m_commandlineController =
        new CommandlineController(m_systemAccessor, m_tableController->systemTransitioner(), this);
    m_commandlineController->setLoader([this](const QString& fileName, std::string& refusal) {
        // The command line's error is then the one box, and it says what File > Open would.
        HeldMessageBoxes held;
        const bool loaded = loadConfiguration(fileName);
        refusal = held.text().toStdString();
        return loaded;
    });
    m_commandlineController->setApplier([this](std::string& failure) {
        // The command line's error says it, as the one box.
        m_tableController->setLoadFailureShown(false);
        QString reason;
        const bool applied = applyConfiguration(reason);
        m_tableController->setLoadFailureShown(true);
        // Options given while tests run are not applied, and say so in the log (as before).
        if (applied || m_tableController->runLock().isLocked())
            return true;
        // As the box of File > Open would say it.
        failure = QStringLiteral("Configuration Error: Configuration file could not be loaded. %1")
                      .arg(reason)
                      .toStdString();
        return false;
    });
    connectCommandline();

    m_closeDelay.setSingleShot(true);
    connect(&m_closeDelay, SIGNAL(timeout()), this, SLOT(onCloseDelayElapsed()));

    if (m_powerSchemeManager) {
        log << L"Backing Up Power Schemes" << std::flush;
        selectFixedPowerScheme();
    }
    Configuration::instance().child(ConfigKeys::DISPLAY_ALL_NB_PSTATES).setValue<bool>(false);
    log << L"AppController constructor done" << std::flush;
}

AppController::~AppController()
{
    // A window that never closed (start-up failed after the switch) puts the scheme back here.
    restoreSavedScheme();
}

void AppController::checkPStateControl()
{
    for (const CPU* cpu : m_systemAccessor->topology()->cpus()) {
        CPUFeatures features(m_systemAccessor->cpuid(cpu), cpu, m_systemAccessor->pci());
        if (!features.pstateControlSupported(false))
            throw std::runtime_error("System does not support PState transitions");
    }
}

void AppController::connectWindowActions()
{
    connect(m_ui->m_action_save, SIGNAL(triggered()), this, SLOT(onSaveConfig()));
    connect(m_ui->m_action_saveAs, SIGNAL(triggered()), this, SLOT(onSaveConfigAs()));
    connect(m_ui->m_action_load, SIGNAL(triggered()), this, SLOT(onLoadConfig()));
    connect(m_ui->m_action_exit, SIGNAL(triggered()), this, SLOT(close()));
    connect(m_ui->m_action_loadPSS, SIGNAL(triggered()), this, SLOT(onLoadPSS()));
    connect(m_ui->m_action_loadXPSS, SIGNAL(triggered()), this, SLOT(onLoadXPSS()));
    connect(m_ui->m_action_loadMSRs, SIGNAL(triggered()), this, SLOT(onLoadMSRs()));
    connect(m_ui->m_action_loadFused, SIGNAL(triggered()), this, SLOT(onLoadFused()));
    connect(m_ui->m_action_loadAutoGenerate, SIGNAL(triggered()), this, SLOT(onLoadGenerated()));
    connect(m_ui->m_action_config, SIGNAL(triggered()), this, SLOT(onConfig()));
    connect(m_ui->m_action_help, SIGNAL(triggered()), this, SLOT(onHelp()));
    connect(m_ui->m_action_about, SIGNAL(triggered()), this, SLOT(onAbout()));
}

void AppController::connectTableController()
{
    PStateTableController* table = m_tableController;
    connect(m_ui->m_action_nextUpAll, SIGNAL(triggered()), table, SLOT(onAllUp()));
    connect(m_ui->m_action_nextDownAll, SIGNAL(triggered()), table, SLOT(onAllDown()));
    connect(m_ui->m_action_executeAll, SIGNAL(triggered()), table, SLOT(onExecuteAll()));
    connect(m_ui->m_action_stopAll, SIGNAL(triggered()), table, SLOT(onStopAll()));
    connect(m_ui->m_action_systemInfo, SIGNAL(triggered()), table, SLOT(onShowSystemInfo()));
    connect(m_ui->m_action_dumpPST, SIGNAL(triggered()), table, SLOT(onDumpPStateTables()));
    connect(m_ui->m_reconsolidateLogs, SIGNAL(triggered()), table, SLOT(onReconsolidateLogs()));

    connect(table, SIGNAL(coresStarted(int)), this, SLOT(onCoresStarted(int)));
    connect(table, SIGNAL(coresStopped(int)), this, SLOT(onCoresStopped(int)));
    connect(table, SIGNAL(NBSoloStarted()), this, SLOT(onSoloNBStarted()));
    connect(table, SIGNAL(NBSoloStopped()), this, SLOT(onSoloNBStopped()));
    connect(table, SIGNAL(logConsolidationComplete()), this, SLOT(onConsolidateDone()));
    connect(this, SIGNAL(configLoaded()), table, SLOT(onConfigLoaded()));
}

void AppController::connectCommandline()
{
    CommandlineController* commandline = m_commandlineController;
    PStateTableController* table = m_tableController;
    connect(commandline, SIGNAL(startRun()), table, SLOT(onExecuteAll()));
    connect(commandline, SIGNAL(stopRun()), table, SLOT(onStopAll()));
    connect(commandline, SIGNAL(setMaxLoops(int)), table, SLOT(setMaxLoops(int)));
    connect(commandline, SIGNAL(quit()), this, SLOT(close()));
    connect(table, SIGNAL(loopsCompleted()), commandline, SLOT(onLoopsCompleted()));
}

void AppController::selectFixedPowerScheme()
{
    restoreSchemeLeftByEndedInstance();
    const PowerScheme* active = m_powerSchemeManager->activeScheme();
    // The switch is made only to be undone: without the scheme to go back to, the user's
    // scheme stays, whatever it is.
    if (!active) {
        warnFixedSchemeNotSelected();
        return;
    }
    const PowerScheme* fixed = m_powerSchemeManager->fixedScheme();
    // The fixed scheme is never the user's own: an instance that could not restore left it.
    if (!(fixed && active->equals(*fixed))) {
        m_savedScheme.reset(active->clone());
        if (!m_previousScheme.record(*active)) {
            logWarn << L"Could not record the power scheme to put back after a kill: "
                    << QString::fromStdString(m_previousScheme.path()).toStdWString() << L": "
                    << QString::fromStdString(m_previousScheme.failure()).toStdWString() << std::flush;
            m_schemeFileFailed = true;
        }
    }
    if (!m_powerSchemeManager->activateFixedScheme()) {
        forgetSchemeThatNeverLeft();
        warnFixedSchemeNotSelected();
    }
}

void AppController::warnFixedSchemeNotSelected()
{
    MessageBoxes::warning(this, QStringLiteral("Vantrel Warning"),
                          QStringLiteral("Could not select maximum performance power scheme. OS may "
                                         "interfere with Vantrel operation."),
                          QMessageBox::Ok);
}

// A switch that failed left the user's scheme active: there is nothing to put back, at the
// close or after a kill.
void AppController::forgetSchemeThatNeverLeft()
{
    const PowerScheme* active = m_powerSchemeManager->activeScheme();
    if (!m_savedScheme || !active || !active->equals(*m_savedScheme))
        return;
    m_savedScheme.reset();
    m_previousScheme.remove();
}

// An instance that was killed left the fixed scheme active and its record behind.
void AppController::restoreSchemeLeftByEndedInstance()
{
    const std::wstring name = m_previousScheme.leftByAnEndedInstance();
    if (name.empty())
        return;
    const PowerScheme* active = m_powerSchemeManager->activeScheme();
    // Without the active scheme nobody can tell whether the user chose one since: the record
    // waits for a start that can.
    if (!active)
        return;
    // Any other active scheme is one the user chose since: it stays, and the record goes.
    const PowerScheme* fixed = m_powerSchemeManager->fixedScheme();
    if (fixed && active->equals(*fixed)) {
        for (const PowerScheme* scheme : m_powerSchemeManager->schemes()) {
            if (scheme->name() == name) {
                // The record stays for the next start until the scheme is back.
                if (!m_powerSchemeManager->setActive(*scheme)) {
                    logWarn << L"Could not put back the power scheme " << name << std::flush;
                    m_schemeFileFailed = true;
                    return;
                }
                break;
            }
        }
    }
    m_previousScheme.remove();
}

// The record goes only once the scheme is back, so that a start after a failure still finds it.
bool AppController::restoreSavedScheme()
{
    if (!m_powerSchemeManager || !m_savedScheme)
        return true;
    const std::unique_ptr<PowerScheme> saved(std::move(m_savedScheme));
    if (!m_powerSchemeManager->setActive(*saved)) {
        logWarn << L"Could not put back the power scheme " << saved->name() << std::flush;
        return false;
    }
    m_previousScheme.remove();
    return true;
}

// ---------------------------------------------------------------------------------------
// Run lock

int AppController::runningCores() const
{
    return m_tableController->runLock().runningCores();
}

int AppController::soloNBRuns() const
{
    return m_tableController->runLock().soloNBRuns();
}

bool AppController::isRunning() const
{
    return m_tableController->runLock().isLocked();
}

// Everything that would replace the tables or apply a file while runs go follows the table
// controller's run lock: the settings, File > Open, "Display Disabled PStates" (an action
// the family window hid stays disabled too) and "Load PStates From".
void AppController::applyRunLock()
{
    const bool idle = !isRunning();
    m_ui->m_action_config->setEnabled(idle);
    m_ui->m_action_load->setEnabled(idle);
    m_ui->m_action_displayDisabledPStates->setEnabled(idle && m_ui->m_action_displayDisabledPStates->isVisible());
    m_ui->menuLoad_PStates_From->setEnabled(idle);
    runStateChanged();
}

void AppController::onCoresStarted(int)
{
    m_ui->m_action_executeAll->setEnabled(false);
    m_ui->m_action_stopAll->setEnabled(true);
    applyRunLock();
}

void AppController::onCoresStopped(int)
{
    if (runningCores() == 0) {
        m_ui->m_action_executeAll->setEnabled(true);
        m_ui->m_action_stopAll->setEnabled(false);
        // A command-line run without a merge of its own to wait for is over.
        if (!m_tableController->isConsolidating() || !m_tableController->runControl().mergesRunLogs())
            m_commandlineRun = false;
    }
    applyRunLock();
}

void AppController::onSoloNBStarted()
{
    applyRunLock();
}

void AppController::onSoloNBStopped()
{
    applyRunLock();
}

// ---------------------------------------------------------------------------------------
// Tables

void AppController::onLoadFused()
{
    loadPStates(CorePStateTable::Fused);
}

void AppController::onLoadGenerated()
{
    loadPStates(CorePStateTable::Generated);
}

void AppController::onLoadMSRs()
{
    loadPStates(CorePStateTable::Msr);
}

void AppController::onLoadPSS()
{
    loadPStates(CorePStateTable::Pss);
}

void AppController::onLoadXPSS()
{
    loadPStates(CorePStateTable::Xpss);
}

void AppController::loadPStates(CorePStateTable::Source source)
{
    m_tableController->loadPStates(source);
    fitToScreen();
}

void AppController::reloadTablesUnlessCustom()
{
    const CorePStateTable::CorePStateTableList* tables = m_tableController->systemTransitioner()->corePStateTables();
    if (!tables || tables->empty())
        return;
    const CorePStateTable::Source source = tables->front()->source;
    if (source != CorePStateTable::Custom)
        loadPStates(source);
}

void AppController::onRestoreRegistersToggled(bool enabled)
{
    MessageBoxes::guarded(this, [enabled] { WindowSwitches::write(ConfigKeys::RESTORE_REGISTERS, enabled); });
}

void AppController::onDisplayDisabledPStatesToggled(bool enabled)
{
    MessageBoxes::guarded(this, [this, enabled] {
        WindowSwitches::write(ConfigKeys::DISPLAY_DISABLED_PSTATES, enabled);
        reloadTablesUnlessCustom();
    });
}

void AppController::loadNBPStates()
{
    m_tableController->loadNBPStates();
    fitToScreen();
}

// The first show takes the size that fits the screen, rather than the size the toolkit
// picks, which would be at least the whole grid.
void AppController::setVisible(bool visible)
{
    if (visible && !m_fitted) {
        m_fitted = true;
        fitToScreen();
    }
    QMainWindow::setVisible(visible);
}

void AppController::fitToScreen()
{
    GridScrollArea* grid = m_tableController->gridScrollArea();
    grid->setLimit(QSize());
    // The NB and memory frames are refilled on every load; their hints count as well.
    relayout(m_tableController->nbFrame());
    relayout(m_tableController->memoryFrame());
    relayout(grid);
    const QSize room = roomOnScreen();
    const QSize whole = sizeHint();
    const QSize overflow = (whole - room).expandedTo(QSize(0, 0));
    if (overflow.width() > 0 || overflow.height() > 0) {
        // Only the direction that overflows is cut; the other keeps room for a scroll bar.
        const QSize cut = (grid->wholeSize() - overflow).expandedTo(grid->QScrollArea::minimumSizeHint());
        grid->setLimit(QSize(overflow.width() > 0 ? cut.width() : QWIDGETSIZE_MAX,
                             overflow.height() > 0 ? cut.height() : QWIDGETSIZE_MAX));
        relayout(grid);
    }
    resize(sizeHint().boundedTo(room).expandedTo(minimumSizeHint()));
}

// Size hints are cached along the chain of layouts up to the window; they are made afresh
// so that the window's hint follows the grid's at once.
void AppController::relayout(QWidget* from)
{
    for (QWidget* widget = from; widget; widget = widget->parentWidget()) {
        widget->updateGeometry();
        if (widget->layout()) {
            widget->layout()->invalidate();
            widget->layout()->activate();
        }
    }
}

// The screen's available geometry less the window's frame. Before the window is first
// shown its frame is unknown; the style's title bar and frame stand in for it.
QSize AppController::roomOnScreen() const
{
    const QScreen* current = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!current)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QSize frame = frameGeometry().size() - geometry().size();
    if (!isVisible() || frame.isEmpty()) {
        const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
        frame = QSize(2 * border, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 2 * border);
    }
    return current->availableGeometry().size() - frame;
}

void AppController::onConfig()
{
    MessageBoxes::guarded(this, [this] { m_tableController->configController()->showGeneral(); });
}

// ---------------------------------------------------------------------------------------
// Configuration files

void AppController::onSaveConfigAs()
{
    MessageBoxes::guarded(this, [this] {
        const QString name = MessageBoxes::getSaveFileName(this, QStringLiteral("Save Configuration To..."),
                                                           QString(), QLatin1String(CONFIG_FILTER));
        if (name.isNull())
            return;
        m_configFileName = name;
        onSaveConfig();
    });
}

void AppController::onSaveConfig()
{
    MessageBoxes::guarded(this, [this] {
        if (m_configFileName.isNull()) {
            onSaveConfigAs();
            return;
        }
        ConfigurationFile file;
        if (!file.save(m_configFileName))
            MessageBoxes::showVantrelError(this, file.errorText());
    });
}

void AppController::onLoadConfig()
{
    MessageBoxes::guarded(this, [this] {
        const QString name = MessageBoxes::getOpenFileName(this, QStringLiteral("Load Configuration From..."),
                                                           QString(), QLatin1String(CONFIG_FILTER));
        if (name.isNull() || !loadConfiguration(name))
            return;
        QString failure;
        if (applyConfiguration(failure)) {
            // Only a file that loaded becomes the one Save writes to.
            m_configFileName = name;
            return;
        }
        // The table's box said what failed. What the load took before it failed stays, so the
        // window holds neither file: Save asks where to write rather than putting that over
        // the file opened before.
        m_configFileName = QString();
    });
}

// The table, its pages and then the window's own switches take the configuration in the tree
// (configLoaded); the window's part runs after a failed page too. False, with what failed,
// when the table did not take it.
bool AppController::applyConfiguration(QString& failure)
{
    emit configLoaded();
    failure = m_tableController->loadFailure();
    return failure.isEmpty();
}

// Puts the file into the tree and checks it, File > Open and -load alike; a refused file leaves
// the tree as it was, and its box says why.
bool AppController::loadConfiguration(const QString& name)
{
    Configuration& config = Configuration::instance();
    Configuration::Array before = config.copyTree();
    const std::string rootName = config.rootName();
    ConfigurationFile file;
    if (!file.load(name, true)) {
        if (file.contentRefused())
            MessageBoxes::showIncompatibleConfiguration(this, file.errorText());
        else
            MessageBoxes::showUnreadableConfiguration(this, file.errorText());
        return false;
    }
    if (!acceptsLoadedConfiguration()) {
        config.swapTree(before);
        config.setRootName(rootName);
        return false;
    }
    return true;
}

// The one check of every configuration load, File > Open and -load alike, made once the file
// is in the tree and before anything takes it: a file holding CPUs this machine lacks, a key
// given twice, or a value or count that a page's load cannot take, is refused as a whole with
// its box (the settings dialog says why it refuses). The caller puts the tree back.
bool AppController::acceptsLoadedConfiguration()
{
    if (static_cast<size_t>(colourEntries()) != m_systemAccessor->topology()->cpus().size()) {
        MessageBoxes::critical(this, QStringLiteral("Configuration Error"),
                               QStringLiteral("Configuration file could not be loaded. Configuration file "
                                              "is from incompatible system."),
                               QMessageBox::Ok);
        return false;
    }
    return m_tableController->configController()->acceptsLoad();
}

// ---------------------------------------------------------------------------------------
// Start, About, Help

void AppController::onStart()
{
    startWith(QCoreApplication::arguments());
}

void AppController::startWith(const QStringList& arguments)
{
    m_commandlineController->parseAndRun(arguments);
    if (!m_commandlineController->runRequested())
        return;
    if (m_tableController->runControl().isRunning()) {
        m_commandlineRun = true;
        return;
    }
    // The run could not start and its box has been shown; an unattended script must see
    // that it failed rather than wait for a run that never comes.
    if (m_commandlineController->quitWhenDone()) {
        m_exitCode = 1;
        QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
    }
}

void AppController::onAbout()
{
    MessageBoxes::guarded(this, [this] {
        QString text;
        QTextStream about(&text);
        about << "<h3>" << QString::fromStdString(productName) << "</h3>"
              << "<p>Version " << QString::fromStdString(productVersionString()) << "</p>"
              << "<p>Copyright &copy; " << QString::fromStdString(productYears) << " XVR. "
              << "All rights reserved.</p>"
              << "<p>This program and its documentation are the property of XVR and are provided "
              << "for processor evaluation only.</p>";
        about.flush();
        MessageBoxes::about(this, QStringLiteral("About ") + QString::fromStdString(productName), text);
    });
}

void AppController::onHelp()
{
    MessageBoxes::guarded(this, [this] {
        if (!showHelpFile(helpFileName)) {
            MessageBoxes::warning(this, QStringLiteral("Help Error"),
                                  QStringLiteral("Could not show help file: ") + QString::fromStdString(helpFileName),
                                  QMessageBox::Ok);
        }
    });
}

// ---------------------------------------------------------------------------------------
// Closing

bool AppController::isUnattendedRun() const
{
    return m_commandlineController->runRequested() && m_commandlineController->quitWhenDone();
}

bool AppController::runLeftOutPStates() const
{
    return !m_tableController->systemTransitioner()->leftOutPStates().empty();
}

bool AppController::consolidationFailed() const
{
    return !m_tableController->runControl().consolidateThread().succeeded();
}

void AppController::onConsolidateDone()
{
    // Only the run's own merge decides its exit code, not a reconsolidation beside it.
    if (m_commandlineRun && m_tableController->runControl().mergesRunLogs()) {
        m_commandlineRun = false;
        if (consolidationFailed())
            m_exitCode = 1;
    }
    if (m_closePending)
        close();
}

void AppController::closeEvent(QCloseEvent* event)
{
    MessageBoxes::guarded(this, [this] {
        if (runningCores() > 0)
            m_ui->m_action_stopAll->trigger();
        m_tableController->requestStopNB();
    });
    if (m_tableController->isConsolidating()) {
        m_closePending = true;
        event->ignore();
        return;
    }
    if (!m_closeDelayDone) {
        // The pause before closing lets the stopped threads' last messages arrive; it runs
        // on a timer so that the event loop delivers them meanwhile.
        if (!m_closeDelay.isActive())
            m_closeDelay.start(CLOSE_DELAY_MS);
        event->ignore();
        return;
    }
    // Restored before the window goes, so that the exit code can tell a script about it.
    if (!m_tableController->restoreRegistersAtExit() && isUnattendedRun())
        m_exitCode = 1;
    // So is the power scheme; a scheme file that could not be written fails the run too.
    if (!restoreSavedScheme())
        m_schemeFileFailed = true;
    if (m_schemeFileFailed && isUnattendedRun())
        m_exitCode = 1;
    event->accept();
}

void AppController::onCloseDelayElapsed()
{
    m_closeDelayDone = true;
    close();
}
