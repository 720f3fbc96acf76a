/*
 * Builds the per-node NB and memory columns, wires them by signals to the table, the settings and
 * the update timer, and puts them into grids. The create methods run first: they fill the lists of
 * transitioners, columns and labels and set the shown flags that laying out tests. Laying out
 * replaces the grid and places the existing columns again, so it can be repeated. deleteColumns
 * ends the cycle by stopping the NB threads and then deleting columns and labels.
 */
#include "highlevel/ui/mainwindow/NodeColumns.h"

#include "app/ConfigKeys.h"
#include "app/Configuration.h"
#include "app/LogStream.h"
#include "highlevel/ui/mainwindow/MemoryButtons.h"
#include "highlevel/ui/mainwindow/MemoryPStateLabelsController.h"
#include "highlevel/ui/mainwindow/NBButtons.h"
#include "highlevel/ui/mainwindow/NBPStateLabelsController.h"
#include "highlevel/ui/mainwindow/NBRunMode.h"
#include "highlevel/ui/mainwindow/RunLock.h"
#include "highlevel/ui/settings/ConfigController.h"
#include "lowlevel/Node.h"
#include "transition/NBPStateTransitionThread.h"
#include "transition/NBPStateUpOrderer.h"
#include "transition/NodeNBTransitioner.h"
#include "transition/SystemTransitioner.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QTimer>

#include <string>

namespace
{
Configuration& config()
{
    return Configuration::instance();
}

void logLine(const wchar_t* text)
{
    logDebug << text << std::flush;
}

// A transitioner without a node falls back to node 0, so its key is looked up under
// NodeSetting/Node0; node id 1 leads to Node1.
Configuration& nodeSetting(const NodeNBTransitioner* controller, const char* key)
{
    const Node* node = controller->node();
    int nodeId = node ? node->id : 0;
    return config().child(ConfigKeys::NODE_SETTING).child(ConfigKeys::numbered(ConfigKeys::NODE, nodeId)).child(key);
}
}

NodeColumns::NodeColumns(SystemAccessor* accessor, SystemTransitioner* systemTransitioner, QGroupBox* nbFrame,
                         QGroupBox* memoryFrame)
    : m_accessor(accessor),
      m_systemTransitioner(*systemTransitioner),
      m_nbFrame(nbFrame),
      m_memoryFrame(memoryFrame),
      m_nbGrid(nullptr),
      m_nbShown(false),
      m_memoryGrid(nullptr),
      m_memoryShown(false)
{
}

void NodeColumns::createNBColumns(QObject* table, ConfigController* configController, QTimer* updateTimer)
{
    // The grid is made before the check for NB transitioners, so nbGrid() is set after this call
    // even on a system that has none.
    m_nbGrid = new QGridLayout(m_nbFrame);
    m_nbControllers = m_systemTransitioner.nbTransitioners();
    if (m_nbControllers.empty()) {
        m_nbShown = false;
        m_nbFrame->hide();
        return;
    }
    // Creating NB columns resets these two settings of node 0, whatever was stored. With SyncOrder
    // at 0, NBRunMode does not report node 0 as following the cores until the setting changes.
    // Without NB transitioners the method has already returned and the settings stay as they were.
    NBRunMode::node0Key(ConfigKeys::SYNC_ORDER).setValue<unsigned int>(0);
    NBRunMode::node0Key(ConfigKeys::CORE_PSTATE_SYNC).setValue<unsigned int>(1);
    m_nbShown = true;
    logLine(L"Creating NBPState GUI controllers");
    logLine(L"Creating NBPState labels");
    NBPStateLabelsController* labels = new NBPStateLabelsController(m_nbFrame);
    QObject::connect(table, SIGNAL(clearNBPStates()), labels, SLOT(clearLabels()));
    m_nbLabelColumns.push_back(labels);
    const SystemTransitioner::NBPStateGroups* groups = m_systemTransitioner.nbPStateGroups();
    // Group i is paired with transitioner i, so the shorter list decides: 2 groups and 3
    // transitioners give 2 columns. A null group list gives none, though the label column exists.
    for (size_t i = 0; groups && i < groups->size() && i < m_nbControllers.size(); ++i) {
        logLine(L"Creating Node NB Controller");
        NBButtons* column = new NBButtons(m_accessor, m_nbControllers[i], m_nbFrame);
        connectNBColumn(table, configController, updateTimer, column);
        m_nbColumns.push_back(column);
    }
    // Runs over the transitioners rather than the columns, so one left without a column still gets
    // an orderer and its node's delay.
    for (NodeNBTransitioner* controller : m_nbControllers) {
        controller->setOrderer(new NBPStateUpOrderer(controller));
        controller->setDelay(static_cast<int>(nodeSetting(controller, ConfigKeys::NB_DELAY).getValue<unsigned int>()));
    }
}

// Columns are not connected to one another: each reports its runs to the table's slots and hears
// of other runs through the table's signals. These string-based connections are matched at run
// time, so a renamed signal or slot still compiles and only fails to connect, with a warning.
void NodeColumns::connectNBColumn(QObject* table, ConfigController* configController, QTimer* updateTimer,
                                  NBButtons* column)
{
    QObject::connect(table, SIGNAL(clearNBPStates()), column, SLOT(clearNBPStates()));
    QObject::connect(table, SIGNAL(allUp()), column, SLOT(onUp()));
    QObject::connect(table, SIGNAL(allDown()), column, SLOT(onDown()));
    QObject::connect(table, SIGNAL(stopCores()), column, SLOT(onStop()));
    QObject::connect(table, SIGNAL(allRunning(bool)), column, SLOT(onRunAllToggled(bool)));
    QObject::connect(table, SIGNAL(stopNB()), column, SLOT(onstopNB()));
    QObject::connect(configController, SIGNAL(configChanged()), column, SLOT(onConfigChanged()));
    QObject::connect(updateTimer, SIGNAL(timeout()), column, SLOT(update()));
    QObject::connect(column, SIGNAL(runStarted()), table, SLOT(onCoreStarted()));
    QObject::connect(column, SIGNAL(runStopped()), table, SLOT(onCoreStopped()));
    QObject::connect(column, SIGNAL(solorunStarted()), table, SLOT(onNBSoloStarted()));
    QObject::connect(column, SIGNAL(solorunStopped()), table, SLOT(onNBSoloStopped()));
    QObject::connect(column, SIGNAL(showConfigNode(const Node&)), configController,
                     SLOT(showConfigNode(const Node&)));
    QObject::connect(column, SIGNAL(finishedLooping()), table, SLOT(onCoreFinishedLooping()));
    QObject::connect(table, SIGNAL(coresStarted(int)), column, SLOT(onCoresStarted(int)));
    QObject::connect(table, SIGNAL(coresStopped(int)), column, SLOT(onCoresStopped(int)));
    QObject::connect(table, SIGNAL(NBSoloStarted()), column, SLOT(onSoloNBStarted()));
    QObject::connect(table, SIGNAL(NBSoloStopped()), column, SLOT(onSoloNBStopped()));
}

// Follows the course of createNBColumns, but writes no settings and sets no orderer or delay.
// Memory columns also listen to the run lock, and they report no runs to the table.
void NodeColumns::createMemoryColumns(QObject* table, ConfigController* configController, QTimer* updateTimer,
                                      RunLock* runLock)
{
    m_memoryGrid = new QGridLayout(m_memoryFrame);
    m_memoryControllers = m_systemTransitioner.memoryTransitioners();
    if (m_memoryControllers.empty()) {
        m_memoryShown = false;
        m_memoryFrame->hide();
        return;
    }
    m_memoryShown = true;
    logLine(L"Creating MemoryPState GUI controllers");
    logLine(L"Creating MemoryPState labels");
    MemoryPStateLabelsController* labels = new MemoryPStateLabelsController(m_memoryFrame);
    QObject::connect(table, SIGNAL(clearMemoryPStates()), labels, SLOT(clearLabels()));
    m_memoryLabelColumns.push_back(labels);
    const SystemTransitioner::MemoryPStateGroups* groups = m_systemTransitioner.memoryPStateGroups();
    for (size_t i = 0; groups && i < groups->size() && i < m_memoryControllers.size(); ++i) {
        logLine(L"Creating Memory Memory Controller");
        MemoryButtons* column = new MemoryButtons(m_accessor, m_memoryControllers[i], m_memoryFrame);
        QObject::connect(table, SIGNAL(clearMemoryPStates()), column, SLOT(clearMemoryPStates()));
        QObject::connect(configController, SIGNAL(configChanged()), column, SLOT(onConfigChanged()));
        QObject::connect(updateTimer, SIGNAL(timeout()), column, SLOT(update()));
        QObject::connect(column, SIGNAL(showConfigNode(const Node&)), configController,
                         SLOT(showConfigNode(const Node&)));
        QObject::connect(runLock, SIGNAL(lockChanged(bool)), column, SLOT(onRunLockChanged(bool)));
        m_memoryColumns.push_back(column);
    }
}

void NodeColumns::layOutNB()
{
    if (!m_nbShown)
        return;
    // A widget holds one layout at a time, so the old grid must go before the frame can take a new
    // one. Deleting a layout leaves its widgets alive but deletes the items still in it, which is
    // why the cells have to be taken out first.
    delete m_nbGrid;
    m_nbGrid = new QGridLayout(m_nbFrame);
    m_nbLabelColumns.front()->addToLayout(m_systemTransitioner.nbPStateOrder(), m_nbGrid, 0);
    // Column 0 belongs to the labels, so two nodes land in columns 1 and 2.
    int column = 1;
    for (NBButtons* nb : m_nbColumns)
        nb->addToLayout(m_nbLabelColumns.front(), m_nbGrid, 0, column++);
}

void NodeColumns::layOutMemory()
{
    if (!m_memoryShown)
        return;
    delete m_memoryGrid;
    m_memoryGrid = new QGridLayout(m_memoryFrame);
    m_memoryLabelColumns.front()->addToLayout(m_systemTransitioner.memoryPStateOrder(), m_memoryGrid, 0);
    int column = 1;
    for (MemoryButtons* memory : m_memoryColumns)
        memory->addToLayout(m_memoryLabelColumns.front(), m_memoryGrid, 0, column++);
}

// Each list is cleared once its objects are deleted, so the accessors hand out no dangling columns
// or labels. The transitioners are only stopped here, not deleted.
void NodeColumns::deleteColumns()
{
    for (NodeNBTransitioner* controller : m_nbControllers)
        controller->thread().stopAndWait();
    for (NBButtons* column : m_nbColumns)
        delete column;
    m_nbColumns.clear();
    for (NBPStateLabelsController* labels : m_nbLabelColumns)
        delete labels;
    m_nbLabelColumns.clear();
    for (MemoryButtons* column : m_memoryColumns)
        delete column;
    m_memoryColumns.clear();
    for (MemoryPStateLabelsController* labels : m_memoryLabelColumns)
        delete labels;
    m_memoryLabelColumns.clear();
}

void NodeColumns::applyNBDelays()
{
    if (!m_nbShown)
        return;
    // Asks the system transitioner for its list afresh instead of using the copy kept at creation.
    for (NodeNBTransitioner* controller : m_systemTransitioner.nbTransitioners())
        controller->setDelay(static_cast<int>(nodeSetting(controller, ConfigKeys::NB_DELAY).getValue<unsigned int>()));
}
