/*
 * Builds the P-state table window and keeps its grid, the settings pages and the transition engine
 * in step. Signals are the main path: column reports come in as slots, go out again as the table's
 * own signals, and reach the columns, the pages and the run lock, while run commands are handed to
 * RunControl. A reload reads or loads the tables through the transitioner, then lays the grid out
 * anew and tells the pages. Grid code relies on one shared order, in which the cores follow the
 * transition domains and are packed into bands of limited width. Columns live across reloads, but
 * separators, auxiliary rows and the grid layout are thrown away and made again each time.
 */
#include "highlevel/ui/mainwindow/PStateTableController.h"
#include "ui_PStateTableView.h"

#include "app/ConfigException.h"
#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "app/LogStream.h"
#include "app/Product.h"
#include "features/CPUBoostSettings.h"
#include "features/CPUBoostSettingsParams.h"
#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/AuxiliaryRow.h"
#include "highlevel/ui/mainwindow/AuxiliaryRowFactoryParams.h"
#include "highlevel/ui/mainwindow/CoreController.h"
#include "highlevel/ui/mainwindow/GridScrollArea.h"
#include "highlevel/ui/mainwindow/LoadPutBack.h"
#include "highlevel/ui/mainwindow/MemoryPStateLabelsController.h"
#include "highlevel/ui/mainwindow/NBPStateLabelsController.h"
#include "highlevel/ui/mainwindow/NBRunMode.h"
#include "highlevel/ui/mainwindow/PStateLabelsController.h"
#include "highlevel/ui/mainwindow/SuspendResumeListener.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "highlevel/ui/sysinfo/SystemInfoController.h"
#include "lowlevel/RegisterWriteJournal.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/UnreadBoostedCount.h"
#include "transition/CorePStateTransitioner.h"
#include "transition/CoreTransitioner.h"
#include "transition/PStateOrderedSet.h"
#include "transition/SyncRandomPicker.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

#include <algorithm>
#include <memory>
#include <string>

namespace
{
// Kinds run from 0 to 3 and index rowOfKind in addAuxiliaryRows. A higher count without a further
// entry there would put the new kind at row 0, since missing array entries are zero.
const int AUX_ROW_KINDS = 4;

// The configuration is one shared object with a cursor that child() moves, so a chain begun here
// has to be finished by reading or writing a value, or by size().
Configuration& config()
{
    return Configuration::instance();
}

void logLine(const wchar_t* text)
{
    logDebug << text << std::flush;
}

// A switch that the family window writes; without it (no family window yet) the
// described default holds.
bool switchOr(const char* key, bool fallback)
{
    // Only a ConfigException selects the fallback; any other exception passes on to the caller.
    try {
        return config().child(key).getValue<bool>();
    } catch (const ConfigException&) {
        // A failed read leaves the cursor on the key; end the chain there, or the next
        // chain of anyone would start below this key.
        config().size();
        return fallback;
    }
}

// An empty string means that the source has no text of its own, as with Auto; showTableSource then
// leaves the label as it was.
QString sourceText(int source)
{
    switch (source) {
    case CorePStateTable::Pss:
        return QStringLiteral("PStates Loaded from PSS");
    case CorePStateTable::Xpss:
        return QStringLiteral("PStates Loaded from XPSS");
    case CorePStateTable::Msr:
        return QStringLiteral("PStates Loaded from MSRs");
    case CorePStateTable::Fused:
        return QStringLiteral("PStates Loaded From Fused Data");
    case CorePStateTable::Generated:
        return QStringLiteral("PStates Automatically Generated");
    case CorePStateTable::Custom:
        return QStringLiteral("Custom PState Table");
    default:
        return QString();
    }
}

// Custom and Auto have no text here and give an empty string, which showLoadError takes as "keep
// the words already in the label".
QString loadErrorText(int source)
{
    switch (source) {
    case CorePStateTable::Pss:
        return QStringLiteral("Could not load PStates from PSS");
    case CorePStateTable::Xpss:
        return QStringLiteral("Could not load PStates from XPSS");
    case CorePStateTable::Msr:
        return QStringLiteral("Could not load PStates from MSRs");
    case CorePStateTable::Fused:
        return QStringLiteral("Could not load PStates from Fused Data");
    case CorePStateTable::Generated:
        return QStringLiteral("Could not Automatically generate PStates");
    default:
        return QString();
    }
}

// Callers do not own the result and must not delete it. They also test it for null, in which case
// the comparison of boosted counts is skipped and the load goes ahead.
CPUBoostSettings* boostSettings(SystemAccessor* accessor)
{
    CPUBoostSettingsParams params{accessor};
    return FamilyFactory<CPUBoostSettings, CPUBoostSettingsParams>::createForSystem(*accessor, params);
}
}

// The order of the body matters. The settings pages must exist before the core columns, which
// connect to them, and the columns must exist before the three update calls that lay them out.
PStateTableController::PStateTableController(SystemAccessor* systemAccessor, QWidget* parent)
    : QWidget(parent),
      m_systemAccessor(systemAccessor),
      m_systemTransitioner(systemAccessor, CorePStateTable::Auto),
      m_runSettings(&m_systemTransitioner),
      m_htDevices(systemAccessor->pci()),
      m_htControl(systemAccessor->pci()),
      m_htInfo(&m_htDevices, &m_htControl),
      m_coreGrid(nullptr),
      m_configController(nullptr),
      m_systemInfo(nullptr),
      m_listener(nullptr),
      m_ui(new Ui::PStateTableView)
{
    m_listener = SuspendResumeListener::instance(this);
    logLine(L"PStateTableController constructor");
    m_ui->setupUi(this);
    writeStartupConfiguration();
    connect(m_listener, SIGNAL(suspend()), this, SLOT(onSuspend()));
    connect(m_listener, SIGNAL(resume()), this, SLOT(onResume()));
    // Made before RunControl, which is given the address of the NB column list inside this object.
    m_nodeColumns.reset(
        new NodeColumns(m_systemAccessor, &m_systemTransitioner, m_ui->m_NBFrame, m_ui->m_MemoryFrame));
    m_runControl.reset(new RunControl(&m_systemTransitioner, this, &m_updateTimer, REFRESH_INTERVAL_MS,
                                      &m_coreControllers, &m_nodeColumns->nbControllers()));
    // The relays are in place before any column or page is connected to the table's run signals,
    // so a listener hears runs that RunControl starts as well as those a column reports.
    passRunSignalsOn();
    createConfigController();
    m_ui->m_loadErrorLabel->hide();
    m_ui->m_pstateLimitLabel->hide();
    createCoreControllers();
    m_runSettings.applyLogFilePath();
    logLine(L"Creating SysInfo Controller");
    m_systemInfo = new SystemInfoController(m_systemAccessor, &m_systemTransitioner, this);
    connect(&m_updateTimer, SIGNAL(timeout()), m_systemInfo, SLOT(onUpdate()));
    logLine(L"Updating table GUI");
    createNBControllers();
    createMemoryControllers();
    pstatesUpdated();
    nbpstatesUpdated();
    memorypstatesUpdated();
    m_updateTimer.start(REFRESH_INTERVAL_MS);
    // Made here when nobody has asked for it yet; it keeps the boost-state snapshot that
    // the reloads compare against. Process-wide, never deleted.
    boostSettings(m_systemAccessor);
}

// Tears down in dependency order: first the runs end, then the registers are put back while the
// transitioner still works, then the grid goes while its columns can still answer the clear
// signal, and only after the worker threads have stopped are the columns deleted.
PStateTableController::~PStateTableController()
{
    m_updateTimer.stop();
    m_runControl->stopForDestruction();
    restoreRegistersOnce();
    clearElements();
    // No worker may post to a column, nor draw from the picker, once they are gone.
    for (CoreTransitioner* core : m_systemTransitioner.coreTransitioners())
        core->thread().stopAndWait();
    m_runSettings.deleteRandomPicker();
    // The columns are Qt children of the frames and would otherwise outlive the
    // transitioner's objects they point to until QWidget's destructor runs.
    for (CoreController* column : m_coreControllers)
        delete column;
    m_coreControllers.clear();
    for (PStateLabelsController* labels : m_labelColumns)
        delete labels;
    m_labelColumns.clear();
    m_nodeColumns->deleteColumns();
}

// For a close that wants to know the outcome before the destructor runs. The runs are stopped
// first, because a running test could write the registers again after they were restored. The
// destructor repeats the sequence, but finds the flag set and leaves the registers alone.
bool PStateTableController::restoreRegistersAtExit()
{
    if (m_registersRestored)
        return true;
    m_runControl->stopForDestruction();
    return restoreRegistersOnce();
}

bool PStateTableController::restoreRegistersOnce()
{
    if (m_registersRestored)
        return true;
    // Set before the attempt, so the registers are restored at most once even if the attempt
    // throws or the switch turns it off. Later calls return true without looking at how the first
    // one ended.
    m_registersRestored = true;
    if (!switchOr(ConfigKeys::RESTORE_REGISTERS, true))
        return true;
    try {
        return m_systemTransitioner.restoreRegisters();
    } catch (const std::exception&) {
        // Nothing may leave the close or the destructor; the registers stay as the run left them.
        return false;
    }
}

// This and the five accessors that follow hand out widgets of the form. They stay owned by the
// form's widget tree, so callers may change them but must not delete them.
QLabel* PStateTableController::loadErrorLabel() const
{
    return m_ui->m_loadErrorLabel;
}

QLabel* PStateTableController::tableSourceLabel() const
{
    return m_ui->m_tableSourceLabel;
}

QGroupBox* PStateTableController::processorFrame() const
{
    return m_ui->m_processorFrame;
}

GridScrollArea* PStateTableController::gridScrollArea() const
{
    return m_ui->m_gridScrollArea;
}

QGroupBox* PStateTableController::nbFrame() const
{
    return m_ui->m_NBFrame;
}

QGroupBox* PStateTableController::memoryFrame() const
{
    return m_ui->m_MemoryFrame;
}

// The root name is set before the keys below it are written. Sync order and execute-all of node 0
// go back to 0 at each construction, whatever the configuration held before.
void PStateTableController::writeStartupConfiguration()
{
    config().setRootName(ConfigKeys::ROOT);
    config().child(ConfigKeys::VERSION).setValue<std::string>(productVersionString());
    NBRunMode::node0Key(ConfigKeys::SYNC_ORDER).setValue<unsigned int>(0);
    NBRunMode::node0Key(ConfigKeys::EXECUTE_ALL).setValue<unsigned int>(0);
}

// The runs' signals are the table's: the columns, the rows and the windows listen here.
void PStateTableController::passRunSignalsOn()
{
    // These connect signal to signal, so no slot runs in between. A count from RunControl and the
    // count of 1 emitted by onCoreStarted both leave as the table's coresStarted(int), and
    // listeners need not know which path it took.
    connect(m_runControl.get(), SIGNAL(executeAll()), this, SIGNAL(executeAll()));
    connect(m_runControl.get(), SIGNAL(stopAll()), this, SIGNAL(stopAll()));
    connect(m_runControl.get(), SIGNAL(allRunning(bool)), this, SIGNAL(allRunning(bool)));
    connect(m_runControl.get(), SIGNAL(coresStarted(int)), this, SIGNAL(coresStarted(int)));
    connect(m_runControl.get(), SIGNAL(coresStopped(int)), this, SIGNAL(coresStopped(int)));
    connect(m_runControl.get(), SIGNAL(stopCores()), this, SIGNAL(stopCores()));
    connect(m_runControl.get(), SIGNAL(loopsCompleted()), this, SIGNAL(loopsCompleted()));
    connect(m_runControl.get(), SIGNAL(logConsolidationComplete()), this, SIGNAL(logConsolidationComplete()));
}

// Must run once and before createCoreControllers, since every core column connects to the pages
// made here.
void PStateTableController::createConfigController()
{
    logLine(L"Creating ConfigController");
    m_configController = new ConfigController(m_systemAccessor, m_systemTransitioner.corePStateTables(),
                                              m_systemTransitioner.nbPStateTables(), parentWidget(),
                                              Qt::WindowFlags());
    // What the pages ask for comes in through these connections; the run state goes back to them
    // through the ones below, starting with coresStarted.
    connect(m_configController, SIGNAL(pstatesModified()), this, SLOT(configControllerModifiedPStates()));
    connect(m_configController, SIGNAL(configChanged()), this, SLOT(onConfigChanged()));
    connect(m_configController, SIGNAL(reloadPStates(CorePStateTable::Source)), this,
            SLOT(loadPStates(CorePStateTable::Source)));
    connect(m_configController, SIGNAL(rereadPStates()), this, SLOT(rereadPStates()));
    connect(m_configController, SIGNAL(AutoModeSet(bool)), this, SLOT(onAutoModeSet(bool)));
    connect(m_configController, SIGNAL(reloadNBPStates()), this, SLOT(loadNBPStates()));
    connect(this, SIGNAL(coresStarted(int)), m_configController, SLOT(onCoresStarted(int)));
    connect(this, SIGNAL(coresStopped(int)), m_configController, SLOT(onCoresStopped(int)));
    connect(this, SIGNAL(NBSoloStarted()), m_configController, SLOT(onSoloNBStarted()));
    connect(this, SIGNAL(NBSoloStopped()), m_configController, SLOT(onSoloNBStopped()));
    // The run lock hears the same four signals as the pages. applyConfiguration relies on it to
    // refuse while tests run, so a new way to start a run has to reach these signals too.
    connect(this, SIGNAL(coresStarted(int)), &m_runLock, SLOT(onCoresStarted(int)));
    connect(this, SIGNAL(coresStopped(int)), &m_runLock, SLOT(onCoresStopped(int)));
    connect(this, SIGNAL(NBSoloStarted()), &m_runLock, SLOT(onSoloNBStarted()));
    connect(this, SIGNAL(NBSoloStopped()), &m_runLock, SLOT(onSoloNBStopped()));
}

// ---------------------------------------------------------------------------------------
// Grid

PStateLabelsController* PStateTableController::newLabelColumn()
{
    logLine(L"Creating PState labels");
    PStateLabelsController* labels = new PStateLabelsController(m_ui->m_processorFrame);
    // clearElements emits clearPStates before it deletes the grid, so each label column can take
    // its labels down while the layout still exists.
    connect(this, SIGNAL(clearPStates()), labels, SLOT(clearLabels()));
    // The position in this list is the band number that labelColumnOfBand looks up, so columns are
    // only appended.
    m_labelColumns.push_back(labels);
    return labels;
}

// Wires one column both ways. Its runStarted goes to onCoreStarted, which emits coresStarted(1),
// and that signal comes back to all the columns, the sender included.
void PStateTableController::connectCoreController(CoreController* column)
{
    connect(this, SIGNAL(clearPStates()), column, SLOT(clearPStates()));
    connect(this, SIGNAL(allUp()), column, SLOT(onUp()));
    connect(this, SIGNAL(allDown()), column, SLOT(onDown()));
    connect(this, SIGNAL(stopCores()), column, SLOT(onStop()));
    connect(this, SIGNAL(allRunning(bool)), column, SLOT(onRunAllToggled(bool)));
    connect(m_configController, SIGNAL(configChanged()), column, SLOT(onConfigChanged()));
    connect(&m_updateTimer, SIGNAL(timeout()), column, SLOT(update()));
    connect(column, SIGNAL(runStarted()), this, SLOT(onCoreStarted()));
    connect(column, SIGNAL(runStopped()), this, SLOT(onCoreStopped()));
    connect(column, SIGNAL(showConfigCPU(const CPU&)), m_configController, SLOT(showCPU(const CPU&)));
    connect(column, SIGNAL(finishedLooping()), this, SLOT(onCoreFinishedLooping()));
    connect(this, SIGNAL(coresStarted(int)), column, SLOT(onCoresStarted(int)));
    connect(this, SIGNAL(coresStopped(int)), column, SLOT(onCoresStopped(int)));
    connect(this, SIGNAL(NBSoloStarted()), column, SLOT(onSoloNBStarted()));
    connect(this, SIGNAL(NBSoloStopped()), column, SLOT(onSoloNBStopped()));
}

// Makes the engine's transitioners anew and one column for each. The old grid is cleared before
// the old columns are deleted, because clearing sends them a signal and takes the other widgets
// out of the layout they share.
void PStateTableController::createCoreControllers()
{
    m_systemTransitioner.createCoreTransitioners();
    clearElements();
    for (PStateLabelsController* labels : m_labelColumns)
        delete labels;
    m_labelColumns.clear();
    for (CoreController* column : m_coreControllers)
        delete column;
    m_coreControllers.clear();

    logLine(L"Creating PState GUI controllers");
    const std::vector<CoreTransitioner*>& cores = m_systemTransitioner.coreTransitioners();
    size_t coreIndex = 0;
    int coresInColumn = 0;
    for (const TransitionDomain& domain : *m_systemTransitioner.transitionDomains()) {
        int size = static_cast<int>(domain.size());
        // A domain is never split between bands. With a limit of 8 and domains of 6 and 4 cores,
        // the first opens a band and the second would make 10, so it opens another with its own
        // label column. A domain larger than the limit still gets one band. pstatesUpdated has to
        // break at the same places.
        if (coresInColumn == 0 || coresInColumn + size > MAX_CORES_PER_BAND) {
            newLabelColumn();
            coresInColumn = 0;
        }
        coresInColumn += size;
        // coreIndex runs on across the domains, so the transitioners are taken to be listed in
        // domain order. The second test keeps the loop within the list when the domains hold more
        // entries than there are transitioners.
        for (size_t i = 0; i < domain.size() && coreIndex < cores.size(); ++i, ++coreIndex) {
            logLine(L"Creating Core Controller");
            CoreController* column = new CoreController(cores[coreIndex], &m_htInfo, m_ui->m_processorFrame);
            connectCoreController(column);
            m_coreControllers.push_back(column);
        }
    }
    // Comes last because the transitioners were just created and do not yet carry the configured
    // settings.
    m_runSettings.applyCoreSettings();
}

// Needs the pages and the node columns to exist already, as does createMemoryControllers, which
// also passes the run lock.
void PStateTableController::createNBControllers()
{
    m_nodeColumns->createNBColumns(this, m_configController, &m_updateTimer);
}

void PStateTableController::createMemoryControllers()
{
    m_nodeColumns->createMemoryColumns(this, m_configController, &m_updateTimer, &m_runLock);
}

PStateLabelsController* PStateTableController::labelColumnOfBand(size_t band)
{
    // The columns were made for the domains of construction time; should a reload ever
    // need more bands, the missing label columns are made rather than read past the end.
    while (band >= m_labelColumns.size())
        newLabelColumn();
    return m_labelColumns[band];
}

// Needs m_coreGrid to be set. The line is recorded in m_separators, which is how clearElements
// finds it for deletion.
QFrame* PStateTableController::addSeparator(QFrame::Shape shape, int row, int column, int rowSpan,
                                            int columnSpan)
{
    QFrame* line = new QFrame(m_ui->m_processorFrame);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    m_coreGrid->addWidget(line, row, column, rowSpan, columnSpan);
    m_separators.push_back(line);
    line->show();
    return line;
}

// Lays the whole core grid out from nothing, so it can be called after any change to the tables,
// their order or the number of P-states. Each band has the labels in column 0, then a vertical
// line and the core columns for each domain.
void PStateTableController::pstatesUpdated()
{
    MessageBoxes::guarded(this, [this] {
        clearElements();
        // A widget takes only one layout, so the earlier one has to be deleted by clearElements
        // before this line. With the frame as parent, the new grid is installed at once.
        m_coreGrid = new QGridLayout(m_ui->m_processorFrame);
        PStateOrderedSet* order = m_systemTransitioner.pstateOrder();
        const int rows = static_cast<int>(order->size());
        size_t band = 0;
        int baseRow = 0;
        int column = 1;
        int coresInBand = 0;
        size_t coreIndex = 0;
        PStateLabelsController* labels = labelColumnOfBand(0);
        labels->addToGrid(order, m_coreGrid, 0);
        for (const TransitionDomain& domain : *m_systemTransitioner.transitionDomains()) {
            int size = static_cast<int>(domain.size());
            // Testing for cores already in the band keeps a domain that is wider than the limit
            // from leaving an empty band above it.
            if (coresInBand > 0 && coresInBand + size > MAX_CORES_PER_BAND) {
                logLine(L"Next row");
                ++band;
                // A band takes one row per P-state and six more for the auxiliary and fixed rows.
                // With 5 P-states the first band fills rows 0 to 10, the horizontal line goes to
                // row 11 and the next band starts at row 12; its own line would be at row 23.
                baseRow += rows + 6;
                addSeparator(QFrame::HLine, baseRow, 0, 1, column + 1);
                ++baseRow;
                labels = labelColumnOfBand(band);
                labels->addToGrid(order, m_coreGrid, baseRow);
                coresInBand = 0;
                column = 1;
            }
            logLine(L"New node");
            // The vertical line uses up a grid column. The first domain of a band has its line in
            // column 1 and its first core in column 2.
            addSeparator(QFrame::VLine, baseRow, column, rows + 6, 1);
            ++column;
            for (const std::pair<CorePState*, CorePStateTable*>& pair : domain) {
                // More domain entries than columns end the inner loop, so the surplus cores are
                // not shown and nothing is read past the end of the list.
                if (coreIndex >= m_coreControllers.size())
                    break;
                logLine(L"New core");
                m_coreControllers[coreIndex]->addToLayout(labels, m_coreGrid, baseRow, column);
                addAuxiliaryRows(pair, labels, baseRow, rows, column);
                ++coresInBand;
                ++column;
                ++coreIndex;
            }
        }
        showTableSource();
        adjustSize();
    });
}

// Asks the family factory for one row of each kind for this core and wires it to the run, settings
// and timer signals. The rows are deleted at the next clearElements, so no pointer to one may be
// kept beyond that.
void PStateTableController::addAuxiliaryRows(const std::pair<CorePState*, CorePStateTable*>& pair,
                                             PStateLabelsController* labels, int baseRow, int rows, int column)
{
    // Two rows go near the top of the band and two below the P-states. With baseRow 0 and 5
    // P-states they are grid rows 0, 2, 8 and 10, the last being the final row of the band's
    // eleven.
    const int rowOfKind[AUX_ROW_KINDS] = {baseRow, baseRow + 2, baseRow + rows + 3, baseRow + rows + 5};
    // The factory parameters want a pointer to a pair that can be changed, so a local copy is
    // handed over. It is gone when this method returns, and a row must not hold on to its address.
    std::pair<CorePState*, CorePStateTable*> entry = pair;
    for (int kind = 0; kind < AUX_ROW_KINDS; ++kind) {
        AuxiliaryRowFactoryParams params{m_systemAccessor, &entry, kind, m_ui->m_processorFrame};
        AuxiliaryRow* row =
            FamilyFactory<AuxiliaryRow, AuxiliaryRowFactoryParams>::createForSystem(*m_systemAccessor, params);
        // A null result means there is no row of this kind for the processor or core; its grid row
        // then stays empty in this column.
        if (!row)
            continue;
        m_auxiliaryRows.push_back(row);
        connect(this, SIGNAL(executeAll()), row, SLOT(onExecuteAll()));
        connect(this, SIGNAL(stopAll()), row, SLOT(onStopAll()));
        connect(this, SIGNAL(configChanged()), row, SLOT(onConfigChanged()));
        connect(&m_updateTimer, SIGNAL(timeout()), row, SLOT(onUpdate()));
        labels->setAuxRowLabel(kind, row->label());
        // count() is the column span, so a single row widget can reach across several cores to the
        // right.
        m_coreGrid->addWidget(row, rowOfKind[kind], column, 1, row->count());
    }
}

// The first table speaks for all of them. With no tables, or a source without a text, the label
// keeps what it showed before.
void PStateTableController::showTableSource()
{
    CorePStateTable::CorePStateTableList* tables = m_systemTransitioner.corePStateTables();
    if (!tables || tables->empty())
        return;
    QString text = sourceText(static_cast<int>(tables->front()->source));
    if (!text.isEmpty())
        m_ui->m_tableSourceLabel->setText(text);
}

// Can be called at any time, also before the first layout or twice in a row, because the lists are
// emptied and the grid pointer is tested and reset. Whoever calls it must lay the grid out again,
// or the frame stays without one.
void PStateTableController::clearElements()
{
    logLine(L"Clearing old elements");
    // Sent first, while the grid still exists, so that columns and labels can withdraw from it.
    emit clearPStates();
    for (QFrame* separator : m_separators) {
        separator->hide();
        if (m_coreGrid)
            m_coreGrid->removeWidget(separator);
        separator->setParent(nullptr);
        delete separator;
    }
    m_separators.clear();
    for (AuxiliaryRow* row : m_auxiliaryRows) {
        row->hide();
        if (m_coreGrid)
            m_coreGrid->removeWidget(row);
        row->setParent(nullptr);
        delete row;
    }
    m_auxiliaryRows.clear();
    // Deleting a layout does not delete the widgets in it, which is why the core and label columns
    // survive for the next pstatesUpdated.
    delete m_coreGrid;
    m_coreGrid = nullptr;
}

// The clear signal has to come before the new layout, or it would wipe what was just laid out.
// memorypstatesUpdated keeps the same order, and both do nothing while their part is not shown.
void PStateTableController::nbpstatesUpdated()
{
    if (!m_nodeColumns->isNBShown())
        return;
    emit clearNBPStates();
    m_nodeColumns->layOutNB();
}

void PStateTableController::memorypstatesUpdated()
{
    if (!m_nodeColumns->isMemoryShown())
        return;
    emit clearMemoryPStates();
    m_nodeColumns->layOutMemory();
}

void PStateTableController::onShowSystemInfo()
{
    MessageBoxes::guarded(this, [this] { m_systemInfo->show(); });
}

// ---------------------------------------------------------------------------------------
// Run control

// The runs themselves are RunControl's; the columns' reports fan out from here.

void PStateTableController::onCoreStarted()
{
    // A column reports only itself, hence the count of 1; listeners add up the counts of starts
    // and stops, whether they come from here or from RunControl.
    MessageBoxes::guarded(this, [this] { emit coresStarted(1); });
}

void PStateTableController::onCoreStopped()
{
    MessageBoxes::guarded(this, [this] { emit coresStopped(1); });
}

void PStateTableController::onNBSoloStarted()
{
    MessageBoxes::guarded(this, [this] { emit NBSoloStarted(); });
}

void PStateTableController::onNBSoloStopped()
{
    MessageBoxes::guarded(this, [this] { emit NBSoloStopped(); });
}

void PStateTableController::onAllUp()
{
    MessageBoxes::guarded(this, [this] { emit allUp(); });
}

void PStateTableController::onAllDown()
{
    MessageBoxes::guarded(this, [this] { emit allDown(); });
}

void PStateTableController::onExecuteAll()
{
    m_runControl->onExecuteAll();
}

void PStateTableController::onStopAll()
{
    m_runControl->onStopAll();
}

void PStateTableController::setMaxLoops(int loopCount)
{
    m_runControl->setMaxLoops(loopCount);
}

void PStateTableController::onCoreFinishedLooping()
{
    m_runControl->onCoreFinishedLooping();
}

void PStateTableController::onSuspend()
{
    m_runControl->onSuspend();
}

void PStateTableController::onResume()
{
    m_runControl->onResume();
}

void PStateTableController::onDumpPStateTables()
{
    m_runControl->onDumpPStateTables();
}

void PStateTableController::onReconsolidateLogs()
{
    m_runControl->onReconsolidateLogs();
}

void PStateTableController::onConsolidateLogsFinished()
{
    m_runControl->onConsolidateLogsFinished();
}

void PStateTableController::updateProgressDialog()
{
    m_runControl->updateProgressDialog();
}

bool PStateTableController::isConsolidating() const
{
    return m_runControl->isConsolidating();
}

void PStateTableController::requestStopNB()
{
    emit stopNB();
}

// ---------------------------------------------------------------------------------------
// Settings and reloads

void PStateTableController::onConfigChanged()
{
    MessageBoxes::guarded(this, [this] {
        m_runSettings.applyLogFilePath();
        // Read before applySortMode overwrites it. Only a real change of the mode is worth
        // rebuilding the transitioners and the grid.
        const int previousMode = m_systemTransitioner.sortMode();
        m_runSettings.applySortMode();
        m_runSettings.applyCoreSettings();
        if (m_systemTransitioner.sortMode() != previousMode)
            configControllerModifiedPStates();
        m_nodeColumns->applyNBDelays();
    });
    // Sent after the settings were applied, so the auxiliary rows that listen find the engine
    // already up to date.
    emit configChanged();
}

// With an empty text the label appears with its earlier words.
void PStateTableController::showLoadError(const QString& text)
{
    if (!text.isEmpty())
        m_ui->m_loadErrorLabel->setText(text);
    m_ui->m_loadErrorLabel->show();
    adjustSize();
}

void PStateTableController::loadPStates(CorePStateTable::Source source)
{
    MessageBoxes::guarded(this, [this, source] { load(source, false); });
}

// For a caller that has already put registers back. If the load then fails, the tables are read
// from the registers again, since the old ones no longer match them.
void PStateTableController::loadPStatesOverRestoredRegisters(CorePStateTable::Source source)
{
    MessageBoxes::guarded(this, [this, source] { load(source, true); });
}

// All core table reloads end here. readOnly chooses readPStates, which leaves the registers alone,
// over loadPStates; registersRestored says that they have already changed, so a failure must not
// leave the old tables on show. A refusal returns before either call is made and keeps the tables
// as they are.
void PStateTableController::load(CorePStateTable::Source source, bool registersRestored, bool readOnly)
{
    if (CorePStateTransitioner* driver = m_systemTransitioner.corePStateTransitioner())
        driver->refresh();
    // The firmware tables describe the boosted states the processor started with.
    CPUBoostSettings* boost = boostSettings(m_systemAccessor);
    // Only PSS and XPSS are refused for a changed boosted count; other sources leave the refusal
    // empty and go on.
    if (boost && !boost->isNumBoostStatesUnchanged()) {
        QString refusal;
        if (source == CorePStateTable::Pss)
            refusal = QStringLiteral("Cannot load from PSS  when NumBoostStates has changed.");
        else if (source == CorePStateTable::Xpss)
            refusal = QStringLiteral("Cannot load from XPSS when NumBoostStates has changed.");
        if (!refusal.isEmpty()) {
            showLoadError(refusal);
            return;
        }
    }
    if (source == CorePStateTable::Pss || source == CorePStateTable::Xpss) {
        const CorePStateTable::CorePStateTableList* tables = m_systemTransitioner.corePStateTables();
        // An empty reason means there is no objection. Otherwise it is appended to the general
        // text, giving "Could not load PStates from PSS: ", the reason and a full stop.
        const std::string unread = UnreadBoostedCount::reason(tables);
        if (!unread.empty()) {
            showLoadError(loadErrorText(source) + ": " + QString::fromStdString(unread) + ".");
            return;
        }
    }
    const bool includeDisabled = switchOr(ConfigKeys::DISPLAY_DISABLED_PSTATES, false);
    const bool loaded = readOnly ? m_systemTransitioner.readPStates(source, true, includeDisabled)
                                 : m_systemTransitioner.loadPStates(source, true, includeDisabled);
    if (loaded) {
        m_ui->m_loadErrorLabel->hide();
        takeLoadedTables();
        return;
    }
    showLoadError(loadErrorText(source));
    // The registers changed under the tables, which would go on showing what they no longer
    // hold: the tables are read from them again.
    if (source == CorePStateTable::Msr
        || !(registersRestored || m_systemTransitioner.restoresRegistersBefore(source)))
        return;
    // Reached only when the registers changed and the failed source was not the registers
    // themselves, where a second try would be pointless. The error label stays visible, because
    // takeLoadedTables does not hide it.
    if (m_systemTransitioner.readPStates(CorePStateTable::Msr, true, includeDisabled))
        takeLoadedTables();
    else
        logWarn << L"The P-state tables could not be read again from the restored registers" << std::flush;
}

// The grid is redone before the pages are told. Unlike pstatesModifiedExternally, it does not
// rebuild the core transitioners itself.
void PStateTableController::takeLoadedTables()
{
    pstatesUpdated();
    logLine(L"Update config controller");
    m_configController->emitPStatesLoaded(m_systemTransitioner.corePStateTables());
}

// The tables read again from their own source, as the registers hold them after a load: the
// re-read writes no register, so a firmware source never puts back what the load wrote. A
// custom table was written to the P-state registers, so it is read from them; so is a fused
// table, which the pages would write again as they take it; so are firmware tables once the
// boosted count differs from the one they describe, which a load would refuse. Should the
// source fail, the tables are read from the registers the load wrote.
void PStateTableController::rereadPStates()
{
    const CorePStateTable::CorePStateTableList* tables = m_systemTransitioner.corePStateTables();
    if (!tables || tables->empty())
        return;
    CorePStateTable::Source source = tables->front()->source;
    const bool firmware = source == CorePStateTable::Pss || source == CorePStateTable::Xpss;
    CPUBoostSettings* boost = boostSettings(m_systemAccessor);
    if (source == CorePStateTable::Custom || source == CorePStateTable::Auto || source == CorePStateTable::Fused
        || (firmware && boost && !boost->isNumBoostStatesUnchanged()))
        source = CorePStateTable::Msr;
    // The first true makes a failing source fall back to the registers, the second keeps the read
    // from writing any. For example, a PSS table is read from PSS again while the boosted count is
    // unchanged, and from the registers once it differs.
    MessageBoxes::guarded(this, [this, source] { load(source, true, true); });
}

void PStateTableController::loadNBPStates()
{
    MessageBoxes::guarded(this, [this] {
        // When the load fails, the NB columns and the pages keep what they show; no error label is
        // set for it.
        if (m_systemTransitioner.loadNBPStates(switchOr(ConfigKeys::DISPLAY_ALL_NB_PSTATES, false))) {
            nbpstatesUpdated();
            m_configController->emitNBPStatesLoaded(m_systemTransitioner.nbPStateTables());
        }
    });
}

// For changes made on the pages, which already know of them, and for a new sort mode. The
// transitioners are rebuilt before the grid, which takes its order and domains from them.
void PStateTableController::configControllerModifiedPStates()
{
    MessageBoxes::guarded(this, [this] {
        m_systemTransitioner.rebuildCoreTransitioners(true);
        pstatesUpdated();
    });
}

// Like configControllerModifiedPStates, but the change did not come from the pages, so they are
// told as well.
void PStateTableController::pstatesModifiedExternally()
{
    MessageBoxes::guarded(this, [this] {
        m_systemTransitioner.rebuildCoreTransitioners(true);
        pstatesUpdated();
        m_configController->emitPStatesLoaded(m_systemTransitioner.corePStateTables());
    });
}

// The pages write registers when a configuration arrives; never under a running test. A load
// that fails takes back every register it wrote (a write that failed fails it too), so that the
// machine is as it was when the box says the file could not be loaded.
bool PStateTableController::applyConfiguration(QString& failure)
{
    if (m_runLock.isLocked()) {
        logWarn << L"Configuration not applied: tests are running" << std::flush;
        failure = QStringLiteral("Tests are running; nothing of it was applied.");
        return false;
    }
    // Taken before the pages run, because they may replace the tables and with them the source to
    // which a failed load has to return.
    const CorePStateTable::Source sourceBefore = tableSource();
    // Has to exist before onConfigLoaded, so that the writes made there are on record for the
    // undo.
    RegisterWriteJournal journal;
    try {
        m_configController->onConfigLoaded();
        // A write can fail without an exception. Control then drops out of the try block with no
        // failure text set, and the common path below treats it like any other failed load.
        if (journal.failedWrites().empty())
            return true;
    } catch (const ConfigException& error) {
        failure = QString::fromStdString(error.key().empty() ? std::string(error.what())
                                                             : "The key " + error.key() + " holds no value.");
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("Unknown Fatal Error");
    }
    Configuration::instance().size(); // a failed read left the cursor on its key
    // A failed write counts even if nothing is known to have changed, so the display is read from
    // the registers again in that case too. It is worked out before the undo uses the journal.
    const bool wrote = journal.changedAny() || !journal.failedWrites().empty();
    failure = LoadPutBack::undo(failure, journal);
    if (wrote) {
        // The registers are back as they were: tables, pages and boxes show them again.
        showRegistersAfterFailedLoad(sourceBefore);
    } else {
        // A page may have changed the tables in place before it failed: the engine, the grid
        // and the pages follow the tables as they are now, so nothing keeps a deleted P-state.
        pstatesModifiedExternally();
    }
    // The window follows the file's general settings (log file, logging, sorting) even so.
    MessageBoxes::guarded(this, [this] { m_configController->emitConfigChanged(); });
    return false;
}

// Without tables the answer is Msr, so that a later re-read goes to the registers.
CorePStateTable::Source PStateTableController::tableSource()
{
    const CorePStateTable::CorePStateTableList* tables = m_systemTransitioner.corePStateTables();
    return tables && !tables->empty() ? tables->front()->source : CorePStateTable::Msr;
}

// The tables are read again from the source they had before the load (from the registers
// where that source was the registers, a file's or the fused values, so that nothing is written
// now), the NB tables and the boost model from the registers, and every page shows them.
void PStateTableController::showRegistersAfterFailedLoad(CorePStateTable::Source sourceBefore)
{
    CorePStateTable::Source source = sourceBefore;
    const bool firmware = source == CorePStateTable::Pss || source == CorePStateTable::Xpss;
    CPUBoostSettings* boost = boostSettings(m_systemAccessor);
    const bool readAgain = firmware || source == CorePStateTable::Generated;
    // A PSS table with an unchanged boosted count is read from PSS again and a generated one is
    // generated again; a custom table, or PSS after the count changed, is read from the registers.
    if (!readAgain || (firmware && boost && !boost->isNumBoostStatesUnchanged()))
        source = CorePStateTable::Msr;
    MessageBoxes::guarded(this, [this, source] { load(source, true, true); });
    if (m_systemTransitioner.nbPStateTables())
        loadNBPStates();
    // Comes last, so that the pages pick up the core and NB tables that were just read.
    m_configController->showRegistersAfterFailedLoad();
}

void PStateTableController::onConfigLoaded()
{
    // Cleared first, so that after a successful load no earlier failure text remains. A refusal
    // because of running tests stays in m_loadFailure but opens no box, and neither does any
    // failure while m_loadFailureShown is off.
    m_loadFailure.clear();
    if (!applyConfiguration(m_loadFailure) && m_loadFailureShown && !m_runLock.isLocked())
        MessageBoxes::showConfigurationError(this, m_loadFailure);
}

void PStateTableController::onAutoModeSet(bool automatic)
{
    MessageBoxes::guarded(this, [this, automatic] { m_runSettings.setAutomaticMode(automatic); });
}
