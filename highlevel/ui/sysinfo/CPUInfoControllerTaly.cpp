/*
 * Fills a tree with one top-level item per node and its cores beneath, then keeps the values
 * current. The constructor creates the items and stores them in maps keyed by node or CPU; each
 * refresh finds its rows there and rewrites their text. Core rows are fed from the transitioner's
 * P-state tables and the core's MSRs, node rows from PCI and the thermal models. The rows must
 * exist before the first refresh, because a core without one is skipped.
 */
#include "highlevel/ui/sysinfo/CPUInfoControllerTaly.h"

#include "features/HTC.h"
#include "features/STC.h"
#include "features/Temperature.h"
#include "highlevel/ui/sysinfo/CPUInfoValues.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTableTaly.h"
#include "pstates/CorePStateTaly.h"
#include "transition/SystemTransitioner.h"

#include <QString>
#include <QTreeWidget>

#include <memory>

CPUInfoControllerTaly::CPUInfoControllerTaly(SystemAccessor* systemAccessor,
                                             SystemTransitioner* systemTransitioner,
                                             QTreeWidget* tree, QObject* parent)
    : CPUInfoController(parent),
      m_systemAccessor(systemAccessor),
      m_systemTransitioner(systemTransitioner)
{
    for (const Node* node : systemAccessor->topology()->nodes())
        addNode(tree, node);
    // Runs after the loop so that the maps are complete. Inside a constructor this call resolves
    // to this class's own onUpdate.
    onUpdate();
}

CPUInfoControllerTaly::~CPUInfoControllerTaly() = default;

void CPUInfoControllerTaly::addNode(QTreeWidget* tree, const Node* node)
{
    QTreeWidgetItem* item = CPUInfoValues::addItem(tree, QString::asprintf("Node %i", node->id));
    // The node rows start empty, unlike the core rows, so a thermal model that cannot be obtained
    // leaves a blank instead of a 0.
    m_currentTemp[node] = CPUInfoValues::addItem(item, QStringLiteral("Current Temp"), "");
    m_stcTempLimit[node] = CPUInfoValues::addItem(item, QStringLiteral("STC Temp Limit"), "");
    m_stcPStateLimit[node] = CPUInfoValues::addItem(item, QStringLiteral("STC PState Limit"), "");
    m_htcTempLimit[node] = CPUInfoValues::addItem(item, QStringLiteral("HTC Temp Limit"), "");
    m_htcPStateLimit[node] = CPUInfoValues::addItem(item, QStringLiteral("HTC PState Limit"), "");
    m_nbPStateMaxValue[node] =
        CPUInfoValues::addItem(item, QStringLiteral("Nb PState Max Value"), "");
    for (const CPU* cpu : node->cpus)
        addCore(item, cpu);
}

void CPUInfoControllerTaly::addCore(QTreeWidgetItem* nodeItem, const CPU* cpu)
{
    QTreeWidgetItem* core = CPUInfoValues::addCoreItem(*m_systemAccessor, nodeItem, cpu);
    // A core that no table names keeps this text in all five rows, even in the two read from MSRs,
    // because refreshTable is what fills them.
    const QString initial = CPUInfoValues::INITIAL_VALUE;
    m_maxFrequency[cpu] = CPUInfoValues::addItem(core, QStringLiteral("Max Frequency"), initial);
    m_maxVoltage[cpu] = CPUInfoValues::addItem(core, QStringLiteral("Max Voltage"), initial);
    m_startupPState[cpu] = CPUInfoValues::addItem(core, QStringLiteral("Startup PState"), initial);
    m_pstateMaxValue[cpu] =
        CPUInfoValues::addItem(core, QStringLiteral("PState Max Value"), initial);
    m_currentPStateLimit[cpu] =
        CPUInfoValues::addItem(core, QStringLiteral("Current PState Limit"), initial);
}

void CPUInfoControllerTaly::onUpdate()
{
    // The only caller of refresh(), so the constructor's first fill passes through the guard too.
    m_guard.run([this] { refresh(); });
}

// The table list is taken anew every time: a reload replaces it.
void CPUInfoControllerTaly::refresh()
{
    // Without a table list only the core rows are left alone; the node rows below are still
    // refreshed.
    if (CorePStateTable::CorePStateTableList* tables = CPUInfoValues::tables(m_systemTransitioner))
        for (CorePStateTable* table : *tables)
            refreshTable(table);
    for (const Node* node : m_systemAccessor->topology()->nodes())
        refreshNode(node);
}

// A table of another class, or one without P-states, names no CPU of this tree: skipped.
void CPUInfoControllerTaly::refreshTable(CorePStateTable* table)
{
    const CorePStateTableTaly* talyTable = dynamic_cast<const CorePStateTableTaly*>(table);
    // The cast may have given null, so talyTable must not be dereferenced until the check on cpu
    // has passed.
    const CPU* cpu = CPUInfoValues::firstCPU<CorePStateTaly>(talyTable);
    // addCore fills the five CPU maps together, so a row in this one stands for a row in each.
    // Checking first also avoids register reads for a core that is not shown.
    if (!cpu || !CPUInfoValues::hasRow(m_maxFrequency, cpu))
        return;

    MSR* msr = m_systemAccessor->msr(cpu);
    const bool limitsRead = talyTable->limitsRead();
    // The values start at 0 because their text is made even after a failed read; the flag, not the
    // number, tells readText which case it is.
    unsigned int startup = 0;
    const bool startupRead = CPUInfoValues::startupPState(msr, startup);
    uint8_t maxValue = 0;
    const bool maxValueRead = talyTable->pstateMaxVal(maxValue);
    unsigned int limit = 0;
    const bool limitRead = CPUInfoValues::currentPStateLimit(msr, limit);
    // Frequency and voltage share the limitsRead flag, so they fail together, while each of the
    // three rows after them has a flag of its own.
    CPUInfoValues::setRow(m_maxFrequency, cpu,
                          CPUInfoValues::readText(limitsRead, CPUInfoValues::maxFrequencyText(talyTable->maxFrequency())));
    CPUInfoValues::setRow(m_maxVoltage, cpu,
                          CPUInfoValues::readText(limitsRead, CPUInfoValues::voltageText(talyTable->maxVoltage())));
    CPUInfoValues::setRow(m_startupPState, cpu,
                          CPUInfoValues::readText(startupRead, CPUInfoValues::decimalText(startup)));
    CPUInfoValues::setRow(m_pstateMaxValue, cpu,
                          CPUInfoValues::readText(maxValueRead, CPUInfoValues::decimalText(maxValue)));
    CPUInfoValues::setRow(m_currentPStateLimit, cpu,
                          CPUInfoValues::readText(limitRead, CPUInfoValues::decimalText(limit)));
}

// The models are released when this returns, however it returns. A lookup that yields no
// model leaves that model's rows as they were; a read that fails empties its row.
void CPUInfoControllerTaly::refreshNode(const Node* node)
{
    std::unique_ptr<HTC> htc = CPUInfoValues::htc(*m_systemAccessor, node);
    std::unique_ptr<STC> stc = CPUInfoValues::stc(*m_systemAccessor, node);
    std::unique_ptr<Temperature> temperature = CPUInfoValues::temperature(*m_systemAccessor, node);
    unsigned int nbPStateMaxValue = 0;
    const bool nbRead = CPUInfoValues::nbPStateMaxValue(m_systemAccessor->pci(), node, nbPStateMaxValue);

    // Needs no thermal model, so this row is updated even when all three lookups yield nothing.
    CPUInfoValues::setRow(m_nbPStateMaxValue, node,
                          CPUInfoValues::readText(nbRead, CPUInfoValues::decimalText(nbPStateMaxValue)));
    // Both variables are reused by the blocks below, so each row must be set before the next read.
    // If the HTC row were set after the STC read, it could show the STC limit.
    uint8_t pstate = 0;
    double degrees = 0.0;
    if (htc) {
        bool read = htc->readPStateLimit(pstate);
        CPUInfoValues::setRow(m_htcPStateLimit, node, CPUInfoValues::readText(read, CPUInfoValues::decimalText(pstate)));
        read = htc->readTemperatureLimit(degrees);
        CPUInfoValues::setRow(m_htcTempLimit, node,
                              CPUInfoValues::readText(read, CPUInfoValues::temperatureText(degrees)));
    }
    if (stc) {
        bool read = stc->readPStateLimit(pstate);
        CPUInfoValues::setRow(m_stcPStateLimit, node, CPUInfoValues::readText(read, CPUInfoValues::decimalText(pstate)));
        read = stc->readTemperatureLimit(degrees);
        CPUInfoValues::setRow(m_stcTempLimit, node,
                              CPUInfoValues::readText(read, CPUInfoValues::temperatureText(degrees)));
    }
    if (temperature) {
        const bool read = temperature->readCurrentTemperature(degrees);
        CPUInfoValues::setRow(m_currentTemp, node,
                              CPUInfoValues::readText(read, CPUInfoValues::temperatureText(degrees)));
    }
}
