/*
 * Builds a node and core tree once, then fills four rows per core from the P-state tables. The
 * constructor creates the items and records them in maps keyed by CPU; each refresh walks the
 * tables, finds the CPU a table belongs to and writes through those maps.
 */
#include "highlevel/ui/sysinfo/CPUInfoControllerBrix.h"

#include "highlevel/ui/sysinfo/CPUInfoValues.h"
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateBrix.h"
#include "pstates/CorePStateTableBrix.h"

#include <QString>
#include <QTreeWidget>

CPUInfoControllerBrix::CPUInfoControllerBrix(SystemAccessor* systemAccessor,
                                             SystemTransitioner* systemTransitioner,
                                             QTreeWidget* tree, QObject* parent)
    : CPUInfoController(parent),
      m_systemAccessor(systemAccessor),
      m_systemTransitioner(systemTransitioner)
{
    for (const Node* node : systemAccessor->topology()->nodes()) {
        QTreeWidgetItem* item =
            CPUInfoValues::addItem(tree, QString::asprintf("Node %i", node->id));
        for (const CPU* cpu : node->cpus)
            addCore(item, cpu);
    }
    // Comes after the loop because a refresh writes only to rows already in the maps. Called from
    // a constructor, it runs this class's version.
    onUpdate();
}

CPUInfoControllerBrix::~CPUInfoControllerBrix() = default;

void CPUInfoControllerBrix::addCore(QTreeWidgetItem* nodeItem, const CPU* cpu)
{
    QTreeWidgetItem* core = CPUInfoValues::addCoreItem(*m_systemAccessor, nodeItem, cpu);
    const QString initial = CPUInfoValues::INITIAL_VALUE;
    // The four maps gain their entry for a CPU together, so finding it in one means it is in all
    // of them.
    m_maxFrequency[cpu] = CPUInfoValues::addItem(core, QStringLiteral("Max Frequency"), initial);
    m_maxVoltage[cpu] = CPUInfoValues::addItem(core, QStringLiteral("Max Voltage"), initial);
    m_startupFrequency[cpu] =
        CPUInfoValues::addItem(core, QStringLiteral("Startup Frequency"), initial);
    m_startupVoltage[cpu] =
        CPUInfoValues::addItem(core, QStringLiteral("Startup Voltage"), initial);
}

void CPUInfoControllerBrix::onUpdate()
{
    // refresh() goes through the guard because onUpdate() must not let an exception reach the
    // event loop.
    m_guard.run([this] { refresh(); });
}

void CPUInfoControllerBrix::refresh()
{
    // The list is asked for on every refresh; when there is none, the rows keep their present
    // text.
    if (CorePStateTable::CorePStateTableList* tables = CPUInfoValues::tables(m_systemTransitioner))
        for (CorePStateTable* table : *tables)
            refreshTable(table);
}

// A table of another class, or one without P-states, names no CPU of this tree: skipped.
void CPUInfoControllerBrix::refreshTable(CorePStateTable* table)
{
    // The cast gives null for a table of another class, and firstCPU() is handed that null as
    // well.
    const CorePStateTableBrix* brixTable = dynamic_cast<const CorePStateTableBrix*>(table);
    const CPU* cpu = CPUInfoValues::firstCPU<CorePStateBrix>(brixTable);
    // Checking m_maxFrequency is enough, since addCore() fills the other maps alongside it. Past
    // this point brixTable is not null.
    if (!cpu || !CPUInfoValues::hasRow(m_maxFrequency, cpu))
        return;

    // Every row comes from the one status register the table read; the voltages also from
    // the revision and brand id, which decide how its VID codes read.
    const bool read = brixTable->limitsRead();
    // Voltages need both reads: with the limits read but the identification not, the frequencies
    // are still shown as read while the voltages are not.
    const bool voltagesRead = read && brixTable->identificationRead();
    CPUInfoValues::setRow(m_maxFrequency, cpu,
                          CPUInfoValues::readText(read, CPUInfoValues::maxFrequencyText(brixTable->maxFrequency())));
    CPUInfoValues::setRow(m_maxVoltage, cpu,
                          CPUInfoValues::readText(voltagesRead, CPUInfoValues::voltageText(brixTable->maxVoltage())));
    CPUInfoValues::setRow(m_startupFrequency, cpu,
                          CPUInfoValues::readText(read, CPUInfoValues::frequencyText(brixTable->startFrequency())));
    CPUInfoValues::setRow(m_startupVoltage, cpu,
                          CPUInfoValues::readText(voltagesRead, CPUInfoValues::voltageText(brixTable->startVoltage())));
}
