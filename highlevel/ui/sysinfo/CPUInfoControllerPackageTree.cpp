/*
 * Builds and refreshes a tree of packages, nodes and cores that family controllers share. A
 * subclass constructor calls build(), which stores the shape, creates the items and does a first
 * refresh; later ticks come in through onUpdate(). Building records each item in a map keyed by
 * node or CPU, and refreshing finds it there again. The shape decides which optional rows exist,
 * while virtual methods supply the values that differ by family.
 */
#include "highlevel/ui/sysinfo/CPUInfoControllerPackageTree.h"

#include "app/LogStream.h"
#include "features/HTC.h"
#include "features/STC.h"
#include "features/Temperature.h"
#include "highlevel/ui/sysinfo/CPUInfoValues.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/Package.h"
#include "lowlevel/SystemAccessor.h"
#include "transition/CPUEffectiveFrequencyRegistry.h"

#include <QString>
#include <QTreeWidget>

#include <memory>

// Leaves an empty shape and no registry; the object shows nothing until the subclass calls
// build().
CPUInfoControllerPackageTree::CPUInfoControllerPackageTree(SystemAccessor* systemAccessor,
                                                           SystemTransitioner* systemTransitioner,
                                                           QObject* parent)
    : CPUInfoController(parent),
      m_systemAccessor(systemAccessor),
      m_systemTransitioner(systemTransitioner),
      m_shape(L"", L""),
      m_effectiveFrequencyRegistry(nullptr),
      m_refreshCount(0)
{
}

CPUInfoControllerPackageTree::~CPUInfoControllerPackageTree() = default;

// Default for a family without a local limit: false tells refreshHtc() to leave the row alone and
// ignore both out-parameters.
bool CPUInfoControllerPackageTree::localHtcPStateLimit(const HTC&, unsigned int&, bool&) const
{
    return false;
}

void CPUInfoControllerPackageTree::build(QTreeWidget* tree, const TreeShape& shape)
{
    // Stored before any row is added, because the add methods read the shape to choose rows,
    // labels and log text.
    m_shape = shape;
    logDebug << shape.firstLog << std::flush;
    // Asked before the rows are built: whether the cores get a frequency row depends on it.
    m_effectiveFrequencyRegistry = &CPUEffectiveFrequencyRegistry::instance(m_systemAccessor);
    for (const Package* package : m_systemAccessor->topology()->packages())
        addPackage(tree, package);
    logDebug << shape.lastLog << std::flush;
    // Last, when every row it may write to has been created.
    onUpdate();
}

bool CPUInfoControllerPackageTree::showsEffectiveFrequency() const
{
    // The registry is consulted only if the shape demands meters, and must then already be set, as
    // build() ensures.
    return !m_shape.frequencyRowNeedsMeters || m_effectiveFrequencyRegistry->isSupported();
}

// A package of two or more nodes gets its own item with one set of thermal rows and the nodes
// beneath it. A single node goes straight to the top level and carries the thermal rows itself.
void CPUInfoControllerPackageTree::addPackage(QTreeWidget* tree, const Package* package)
{
    logDebug << L"Package " << package->id << std::flush;
    QTreeWidgetItem* packageItem = nullptr;
    if (package->nodes.size() >= 2) {
        logDebug << L"Creating MCM master node items" << std::flush;
        packageItem = CPUInfoValues::addItem(tree, QString::asprintf("Package %i", package->id));
        // The rows are keyed by the first node, so only that node's refresh fills them; the
        // package's other nodes have no thermal entries.
        addThermalRows(packageItem, package->nodes.front());
    }
    for (const Node* node : package->nodes) {
        logDebug << L"Node " << node->id << std::flush;
        QTreeWidgetItem* nodeItem;
        if (packageItem) {
            // Below a package the label uses the node's number inside it; a top-level node is
            // labelled with its id instead.
            nodeItem = CPUInfoValues::addItem(
                packageItem, QString::asprintf("Node %i", node->internalNodeNumber));
        } else {
            nodeItem = CPUInfoValues::addItem(tree, QString::asprintf("Node %i", node->id));
            logDebug << L"SCM Node Items" << std::flush;
            addThermalRows(nodeItem, node);
        }
        addNodeRows(nodeItem, node);
    }
}

void CPUInfoControllerPackageTree::addThermalRows(QTreeWidgetItem* parent, const Node* node)
{
    m_currentTemp[node] = CPUInfoValues::addItem(parent, QStringLiteral("Current Temp"), "");
    // Without this row the map has no entry for the node, and refreshStc() then skips the read
    // too.
    if (m_shape.stcTempLimitRow)
        m_stcTempLimit[node] = CPUInfoValues::addItem(parent, QStringLiteral("STC Temp Limit"), "");
    m_stcPStateLimit[node] =
        CPUInfoValues::addItem(parent, QStringLiteral("STC PState Limit"), "");
    m_htcTempLimit[node] = CPUInfoValues::addItem(parent, QStringLiteral("HTC Temp Limit"), "");
    m_htcPStateLimit[node] =
        CPUInfoValues::addItem(parent, QStringLiteral("HTC PState Limit"), "");
    // A missing entry here keeps refreshHtc() from calling localHtcPStateLimit() for the node.
    if (m_shape.localHtcRow)
        m_lhtcPStateLimit[node] =
            CPUInfoValues::addItem(parent, QStringLiteral("LHTC PState Limit"), "");
}

void CPUInfoControllerPackageTree::addNodeRows(QTreeWidgetItem* nodeItem, const Node* node)
{
    logDebug << L"Common Node Items" << std::flush;
    // Created for every node, whether nested or at the top level, so refreshNode() writes it
    // without a check.
    m_nodePStateMaxValue[node] = CPUInfoValues::addItem(nodeItem, m_shape.nodeRowLabel, "");
    for (const CPU* cpu : node->cpus)
        addCore(nodeItem, cpu);
}

void CPUInfoControllerPackageTree::addCore(QTreeWidgetItem* nodeItem, const CPU* cpu)
{
    QTreeWidgetItem* core = CPUInfoValues::addCoreItem(*m_systemAccessor, nodeItem, cpu, m_shape.coreLog);
    logDebug << L"Dynamic Core Items" << std::flush;
    const QString initial = CPUInfoValues::INITIAL_VALUE;
    m_maxFrequency[cpu] = CPUInfoValues::addItem(core, QStringLiteral("Max Frequency"), initial);
    m_maxVoltage[cpu] = CPUInfoValues::addItem(core, QStringLiteral("Max Voltage"), initial);
    m_startupPState[cpu] = CPUInfoValues::addItem(core, QStringLiteral("Startup PState"), initial);
    m_pstateMaxValue[cpu] =
        CPUInfoValues::addItem(core, QStringLiteral("PState Max Value"), initial);
    m_currentPStateLimit[cpu] =
        CPUInfoValues::addItem(core, QStringLiteral("Current PState Limit"), initial);
    // refreshEffectiveFrequencies() applies the same test, so it writes only when these rows were
    // created.
    if (showsEffectiveFrequency())
        m_effectiveFrequency[cpu] = CPUInfoValues::addItem(core, QStringLiteral("Effective Frequency"), initial);
}

void CPUInfoControllerPackageTree::onUpdate()
{
    // The guard stands between refresh() and the event loop, which must not see an exception.
    m_guard.run([this] { refresh(); });
}

// The table list is taken anew every time: a reload replaces it.
void CPUInfoControllerPackageTree::refresh()
{
    // Without a table list only the table-driven core rows are skipped; node rows and effective
    // frequencies are still refreshed.
    if (CorePStateTable::CorePStateTableList* tables = CPUInfoValues::tables(m_systemTransitioner))
        for (const CorePStateTable* table : *tables)
            refreshTable(table);
    for (const Node* node : m_systemAccessor->topology()->nodes())
        refreshNode(node);
    refreshEffectiveFrequencies();
}

void CPUInfoControllerPackageTree::refreshTable(const CorePStateTable* table)
{
    TableValues values;
    // m_maxFrequency stands for all rows written below, because addCore() creates them together.
    if (!tableValues(table, values) || !CPUInfoValues::hasRow(m_maxFrequency, values.cpu))
        return;

    // The startup P-state and current limit are read from this CPU's registers on each refresh;
    // the other rows use what tableValues() delivered.
    MSR* msr = m_systemAccessor->msr(values.cpu);
    unsigned int startup = 0;
    const bool startupRead = CPUInfoValues::startupPState(msr, startup);
    unsigned int limit = 0;
    const bool limitRead = CPUInfoValues::currentPStateLimit(msr, limit);
    // Each row has its own success flag, so one failed read does not affect the others. The value
    // text is built either way, from the zero default if need be, and readText() picks by the
    // flag.
    CPUInfoValues::setRow(m_maxFrequency, values.cpu,
                          CPUInfoValues::readText(values.limitsRead,
                                                  CPUInfoValues::maxFrequencyText(values.maxFrequency)));
    CPUInfoValues::setRow(m_maxVoltage, values.cpu,
                          CPUInfoValues::readText(values.limitsRead, CPUInfoValues::voltageText(values.maxVoltage)));
    CPUInfoValues::setRow(m_startupPState, values.cpu,
                          CPUInfoValues::readText(startupRead, CPUInfoValues::decimalText(startup)));
    CPUInfoValues::setRow(m_pstateMaxValue, values.cpu,
                          CPUInfoValues::readText(values.pstateMaxValueRead,
                                                  CPUInfoValues::decimalText(values.pstateMaxValue)));
    CPUInfoValues::setRow(m_currentPStateLimit, values.cpu,
                          CPUInfoValues::readText(limitRead, CPUInfoValues::decimalText(limit)));
}

// The models are made for every node, also those whose thermal rows live elsewhere, and are
// released when this returns, however it returns. A lookup that yields no model, or an HTC
// model of another class for the local limit, leaves that model's rows as they were; a read
// that fails empties its row.
void CPUInfoControllerPackageTree::refreshNode(const Node* node)
{
    std::unique_ptr<HTC> htc = CPUInfoValues::htc(*m_systemAccessor, node);
    std::unique_ptr<STC> stc = CPUInfoValues::stc(*m_systemAccessor, node);
    std::unique_ptr<Temperature> temperature = CPUInfoValues::temperature(*m_systemAccessor, node);

    unsigned int maxValue = 0;
    // Done whether or not any thermal model was obtained, as it depends only on the node.
    const bool maxValueRead = nodePStateMaxValue(node, maxValue);
    CPUInfoValues::setRow(m_nodePStateMaxValue, node,
                          CPUInfoValues::readText(maxValueRead, CPUInfoValues::decimalText(maxValue)));
    if (htc)
        refreshHtc(*htc, node);
    if (stc)
        refreshStc(*stc, node);
    double degrees = 0.0;
    // The row check comes before the read, so a node without thermal rows, such as the second of a
    // package, costs no temperature read.
    if (temperature && CPUInfoValues::hasRow(m_currentTemp, node)) {
        const bool read = temperature->readCurrentTemperature(degrees);
        CPUInfoValues::setRow(m_currentTemp, node,
                              CPUInfoValues::readText(read, CPUInfoValues::temperatureText(degrees)));
    }
}

// Each limit is read only if its row exists. The temperature row is optional in the shape, so the
// P-state limit may be shown alone.
void CPUInfoControllerPackageTree::refreshStc(const STC& stc, const Node* node)
{
    uint8_t pstate = 0;
    if (CPUInfoValues::hasRow(m_stcPStateLimit, node)) {
        const bool read = stc.readPStateLimit(pstate);
        CPUInfoValues::setRow(m_stcPStateLimit, node, CPUInfoValues::readText(read, CPUInfoValues::decimalText(pstate)));
    }
    double degrees = 0.0;
    if (CPUInfoValues::hasRow(m_stcTempLimit, node)) {
        const bool read = stc.readTemperatureLimit(degrees);
        CPUInfoValues::setRow(m_stcTempLimit, node,
                              CPUInfoValues::readText(read, CPUInfoValues::temperatureText(degrees)));
    }
}

// The three rows are independent: a failed or skipped read of one does not stop the next.
void CPUInfoControllerPackageTree::refreshHtc(const HTC& htc, const Node* node)
{
    uint8_t pstate = 0;
    if (CPUInfoValues::hasRow(m_htcPStateLimit, node)) {
        const bool read = htc.readPStateLimit(pstate);
        CPUInfoValues::setRow(m_htcPStateLimit, node, CPUInfoValues::readText(read, CPUInfoValues::decimalText(pstate)));
    }
    unsigned int localLimit = 0;
    bool localRead = false;
    // There are two kinds of failure here: a false return leaves the row as it was, while true
    // with localRead still false shows a failed read. The row check comes first so that the
    // override is not called needlessly.
    if (CPUInfoValues::hasRow(m_lhtcPStateLimit, node) && localHtcPStateLimit(htc, localLimit, localRead))
        CPUInfoValues::setRow(m_lhtcPStateLimit, node,
                              CPUInfoValues::readText(localRead, CPUInfoValues::decimalText(localLimit)));
    double degrees = 0.0;
    if (CPUInfoValues::hasRow(m_htcTempLimit, node)) {
        const bool read = htc.readTemperatureLimit(degrees);
        CPUInfoValues::setRow(m_htcTempLimit, node,
                              CPUInfoValues::readText(read, CPUInfoValues::temperatureText(degrees)));
    }
}

// Where the rows do not need meters, a processor without them shows 0 MHz on every core.
void CPUInfoControllerPackageTree::refreshEffectiveFrequencies()
{
    // The null test has to come first, since showsEffectiveFrequency() may dereference the
    // registry.
    if (!m_effectiveFrequencyRegistry || !showsEffectiveFrequency())
        return;
    // Samples on the first refresh and then on every sampleEvery-th one: with 3, counts 0, 3 and 6
    // go on and the rest return with the old text in place. sampleEvery must not be zero.
    if (m_refreshCount++ % m_shape.sampleEvery != 0)
        return;
    // Sampling comes before copying, so the rows show this round's results.
    m_effectiveFrequencyRegistry->sampleAll();
    CPUEffectiveFrequencyRegistry::Results results;
    m_effectiveFrequencyRegistry->copyResults(results);
    for (const CPU* cpu : m_systemAccessor->topology()->cpus()) {
        // Results are keyed by APIC id, not by CPU pointer.
        auto result = results.find(uint32_t(cpu->apicId));
        // A CPU with no result is written as 0 MHz, which replaces an earlier figure instead of
        // leaving it on show.
        const double megahertz = result == results.end() ? 0.0 : result->second;
        CPUInfoValues::setRow(m_effectiveFrequency, cpu, CPUInfoValues::frequencyText(megahertz));
    }
}
