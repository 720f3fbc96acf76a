#include "highlevel/ui/sysinfo/CPUInfoControllerVesk.h"

#include "app/LogStream.h"
#include "features/HTC.h"
#include "features/STC.h"
#include "features/Temperature.h"
#include "highlevel/ui/sysinfo/CPUInfoValues.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUEffectiveFrequencyRegistry.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/Package.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTableVesk.h"
#include "pstates/CorePStateVesk.h"
#include "transition/SystemTransitioner.h"

#include <QString>
#include <QTreeWidget>

#include <memory>

namespace {

// The meters are sampled on every tenth refresh: once a second at the 100 ms tick.
constexpr unsigned int SAMPLE_EVERY = 10;
const QString INITIAL_VALUE = QStringLiteral("0");

template <class Key>
bool hasRow(const std::map<const Key*, QTreeWidgetItem*>& rows, const Key* key)
{
    return rows.find(key) != rows.end();
}

template <class Key>
void setRow(const std::map<const Key*, QTreeWidgetItem*>& rows, const Key* key,
            const QString& text)
{
    auto row = rows.find(key);
    if (row != rows.end())
        row->second->setText(1, text);
}

} // namespace

CPUInfoControllerVesk::CPUInfoControllerVesk(SystemAccessor* systemAccessor,
                                             SystemTransitioner* systemTransitioner,
                                             QTreeWidget* tree, QObject* parent)
    : CPUInfoController(parent),
      m_systemAccessor(systemAccessor),
      m_systemTransitioner(systemTransitioner),
      m_effectiveFrequencyRegistry(nullptr),
      m_effectiveFrequencySupported(false),
      m_refreshCount(0)
{
    logDebug << L"CPUInfoControllerVesk constructor" << std::flush;
    m_effectiveFrequencyRegistry = &CPUEffectiveFrequencyRegistry::instance(systemAccessor);
    m_effectiveFrequencySupported = m_effectiveFrequencyRegistry->isSupported();

    for (const Package* package : systemAccessor->topology()->packages())
        addPackage(tree, package);

    logDebug << L"Update dynamic items" << std::flush;
    onUpdate();
}

CPUInfoControllerVesk::~CPUInfoControllerVesk() = default;

void CPUInfoControllerVesk::addPackage(QTreeWidget* tree, const Package* package)
{
    logDebug << L"Package " << package->id << std::flush;
    QTreeWidgetItem* packageItem = nullptr;
    if (package->nodes.size() >= 2) {
        logDebug << L"Creating MCM master node items" << std::flush;
        packageItem = CPUInfoValues::addItem(tree, QString::asprintf("Package %i", package->id));
        addThermalRows(packageItem, package->nodes.front());
    }
    for (const Node* node : package->nodes) {
        logDebug << L"Node " << node->id << std::flush;
        QTreeWidgetItem* nodeItem;
        if (packageItem) {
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

void CPUInfoControllerVesk::addThermalRows(QTreeWidgetItem* parent, const Node* node)
{
    m_currentTemp[node] = CPUInfoValues::addItem(parent, QStringLiteral("Current Temp"), "");
    m_stcTempLimit[node] = CPUInfoValues::addItem(parent, QStringLiteral("STC Temp Limit"), "");
    m_stcPStateLimit[node] =
        CPUInfoValues::addItem(parent, QStringLiteral("STC PState Limit"), "");
    m_htcTempLimit[node] = CPUInfoValues::addItem(parent, QStringLiteral("HTC Temp Limit"), "");
    m_htcPStateLimit[node] =
        CPUInfoValues::addItem(parent, QStringLiteral("HTC PState Limit"), "");
}

void CPUInfoControllerVesk::addNodeRows(QTreeWidgetItem* nodeItem, const Node* node)
{
    logDebug << L"Common Node Items" << std::flush;
    m_nbPStateMaxValue[node] =
        CPUInfoValues::addItem(nodeItem, QStringLiteral("Nb PState Max Value"), "");
    for (const CPU* cpu : node->cpus)
        addCore(nodeItem, cpu);
}

void CPUInfoControllerVesk::addCore(QTreeWidgetItem* nodeItem, const CPU* cpu)
{
    logDebug << L"Core " << cpu->apicId << std::flush;
    CPUFeatures features(m_systemAccessor->cpuid(cpu), cpu, m_systemAccessor->pci());
    QTreeWidgetItem* core = CPUInfoValues::addItem(
        nodeItem, QString::asprintf("Core %i", cpu->coreId), CPUInfoValues::brandText(features));

    logDebug << L"Family model stepping" << std::flush;
    CPUInfoValues::addItem(core, QStringLiteral("Family.Model.Stepping"),
                           CPUInfoValues::familyModelSteppingText(features));
    logDebug << L"Brand ID" << std::flush;
    CPUInfoValues::addItem(core, QStringLiteral("BrandID"),
                           CPUInfoValues::hexText(unsigned(features.brandId())));
    logDebug << L"Extended Brand ID" << std::flush;
    CPUInfoValues::addItem(core, QStringLiteral("BrandID Ext"),
                           CPUInfoValues::hexText(unsigned(features.extendedBrandId())));

    logDebug << L"Dynamic Core Items" << std::flush;
    m_maxFrequency[cpu] = CPUInfoValues::addItem(core, QStringLiteral("Max Frequency"),
                                                 INITIAL_VALUE);
    m_maxVoltage[cpu] = CPUInfoValues::addItem(core, QStringLiteral("Max Voltage"),
                                               INITIAL_VALUE);
    m_startupPState[cpu] = CPUInfoValues::addItem(core, QStringLiteral("Startup PState"),
                                                  INITIAL_VALUE);
    m_pstateMaxValue[cpu] = CPUInfoValues::addItem(core, QStringLiteral("PState Max Value"),
                                                   INITIAL_VALUE);
    m_currentPStateLimit[cpu] =
        CPUInfoValues::addItem(core, QStringLiteral("Current PState Limit"), INITIAL_VALUE);
    if (m_effectiveFrequencySupported)
        m_effectiveFrequency[cpu] = CPUInfoValues::addItem(
            core, QStringLiteral("Effective Frequency"), INITIAL_VALUE);
}

// Called by the event loop through the window's update() signal: nothing may escape. A fault
// that repeats on every tick is logged once until a refresh succeeds again.
void CPUInfoControllerVesk::onUpdate()
{
    m_guard.run([this] { refresh(); });
}

void CPUInfoControllerVesk::refresh()
{
    refreshTables();
    refreshNodes();
    refreshEffectiveFrequencies();
}

// The list is taken anew every time: a reload replaces it.
void CPUInfoControllerVesk::refreshTables()
{
    if (!m_systemTransitioner)
        return;
    CorePStateTable::CorePStateTableList* tables = m_systemTransitioner->corePStateTables();
    if (!tables)
        return;
    for (CorePStateTable* table : *tables)
        refreshTable(table);
}

// A table of another class, or one without P-states, names no CPU of this tree: skipped.
void CPUInfoControllerVesk::refreshTable(CorePStateTable* table)
{
    CorePStateTableVesk* veskTable = dynamic_cast<CorePStateTableVesk*>(table);
    if (!veskTable || veskTable->pstates.empty())
        return;
    const CorePStateVesk* first = dynamic_cast<const CorePStateVesk*>(veskTable->pstates.front());
    if (!first)
        return;
    const CPU* cpu = first->cpu();
    if (!hasRow(m_maxFrequency, cpu))
        return;

    MSR* msr = m_systemAccessor->msr(cpu);
    setRow(m_maxFrequency, cpu, CPUInfoValues::maxFrequencyText(veskTable->maxFrequency()));
    setRow(m_maxVoltage, cpu, CPUInfoValues::voltageText(veskTable->maxVoltage()));
    setRow(m_startupPState, cpu, CPUInfoValues::decimalText(CPUInfoValues::startupPState(msr)));
    setRow(m_pstateMaxValue, cpu, CPUInfoValues::decimalText(veskTable->pstateMaxVal()));
    setRow(m_currentPStateLimit, cpu,
           CPUInfoValues::decimalText(CPUInfoValues::currentPStateLimit(msr)));
}

void CPUInfoControllerVesk::refreshNodes()
{
    for (const Node* node : m_systemAccessor->topology()->nodes())
        refreshNode(node);
}

// The models are made for every node, also those whose thermal rows live elsewhere, and are
// released when this returns, however it returns.
void CPUInfoControllerVesk::refreshNode(const Node* node)
{
    std::unique_ptr<HTC> htc = CPUInfoValues::htc(*m_systemAccessor, node);
    std::unique_ptr<STC> stc = CPUInfoValues::stc(*m_systemAccessor, node);
    std::unique_ptr<Temperature> temperature = CPUInfoValues::temperature(*m_systemAccessor, node);
    const unsigned int nbPStateMaxValue =
        CPUInfoValues::nbPStateMaxValue(m_systemAccessor->pci(), node);

    setRow(m_nbPStateMaxValue, node, CPUInfoValues::decimalText(nbPStateMaxValue));
    if (htc && hasRow(m_htcPStateLimit, node))
        setRow(m_htcPStateLimit, node, CPUInfoValues::decimalText(htc->pstateLimit()));
    if (htc && hasRow(m_htcTempLimit, node))
        setRow(m_htcTempLimit, node, CPUInfoValues::temperatureText(htc->temperatureLimit()));
    if (stc && hasRow(m_stcPStateLimit, node))
        setRow(m_stcPStateLimit, node, CPUInfoValues::decimalText(stc->pstateLimit()));
    if (stc && hasRow(m_stcTempLimit, node))
        setRow(m_stcTempLimit, node, CPUInfoValues::temperatureText(stc->temperatureLimit()));
    if (temperature && hasRow(m_currentTemp, node))
        setRow(m_currentTemp, node,
               CPUInfoValues::temperatureText(temperature->currentTemperature()));
}

void CPUInfoControllerVesk::refreshEffectiveFrequencies()
{
    if (!m_effectiveFrequencySupported)
        return;
    const unsigned int call = m_refreshCount++;
    if (call % SAMPLE_EVERY != 0)
        return;

    m_effectiveFrequencyRegistry->sampleAll();
    CPUEffectiveFrequencyRegistry::Results results;
    m_effectiveFrequencyRegistry->copyResults(results);
    for (const CPU* cpu : m_systemAccessor->topology()->cpus()) {
        auto result = results.find(uint32_t(cpu->apicId));
        const double megahertz = result == results.end() ? 0.0 : result->second;
        setRow(m_effectiveFrequency, cpu, CPUInfoValues::frequencyText(megahertz));
    }
}
