/*
 * Turns a topology into a tree of check boxes and keeps two separate results: the set of ticked
 * CPUs and the one selected core. Ticks come in through CPUTreeSelectorItem::setData, which calls
 * cpuCheckChanged for a core that changes and reportCheckedCount when the outermost change ends.
 * m_nesting and m_batch hold the count back until then. Selections come in through
 * onSelectionChanged, which accepts only cores and gives the row back otherwise. A rebuild in
 * setTopology deletes the items, so an item pointer must not be kept across it.
 */
#include "highlevel/ui/mainwindow/CPUTreeSelector.h"

#include "highlevel/ui/MessageBoxes.h"
#include "highlevel/ui/mainwindow/CPUTreeSelectorItem.h"
#include "lowlevel/CPU.h"
#include "lowlevel/ComputeUnit.h"
#include "lowlevel/Node.h"
#include "lowlevel/Package.h"

#include <QHeaderView>
#include <QTreeWidgetItemIterator>

#include <vector>

namespace {
// The deepest enabled level each kind needs.
int levelOf(int kind)
{
    // The item kinds run from package 1 to core 4, the same scale as the enabled depth: depth 2
    // enables packages and nodes and disables compute units and cores.
    return kind;
}
}

CPUTreeSelector::CPUTreeSelector(QWidget* parent)
    : QTreeWidget(parent),
      m_enabledDepth(4),
      m_shownLevels(Packages | Nodes | ComputeUnits | Cores),
      m_selectableDepth(1),
      m_nesting(0),
      m_reportedCount(0),
      m_batch(false),
      m_topology(nullptr),
      m_root(nullptr),
      m_selectedCore(nullptr),
      m_selectedComputeUnit(nullptr),
      m_selectedNode(nullptr),
      m_selectedPackage(nullptr),
      m_firstCore(nullptr)
{
    setColumnCount(1);
    header()->setSectionsMovable(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The tree listens to its own signal, so that clicks, keys and selections made by the code all
    // pass the same checks.
    connect(this, SIGNAL(itemSelectionChanged()), this, SLOT(onSelectionChanged()));
}

CPUTreeSelectorItem* CPUTreeSelector::root() const
{
    return m_root;
}

void CPUTreeSelector::setTopology(CPUTopology* topology)
{
    m_topology = topology;
    // Both pointers are dropped before clear() deletes their items, so that a selection signal
    // raised by it finds no stale core.
    m_selectedCore = nullptr;
    m_root = nullptr;
    clear();
    m_checked.clear();
    if (!topology)
        return;

    // The ticks are forgotten without a report; the count reported last stays.
    m_batch = true;
    m_root = new CPUTreeSelectorItem(this, CPUTreeSelectorItem::All);
    m_root->topology = topology;
    m_root->setText(0, QStringLiteral("All"));
    m_root->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    m_root->setCheckState(0, Qt::Unchecked);

    m_firstCore = nullptr;
    for (const Package* package : topology->packages()) {
        QTreeWidgetItem* packageParent = m_root;
        // A level that is not shown adds no item, and what lies below it hangs from the nearest
        // shown ancestor: without packages, the nodes sit directly under "All".
        if (m_shownLevels & Packages) {
            CPUTreeSelectorItem* item = addItem(m_root, CPUTreeSelectorItem::PackageKind,
                                                QStringLiteral("Package %1").arg(package->id));
            item->package = package;
            packageParent = item;
        }
        for (const Node* node : package->nodes) {
            QTreeWidgetItem* nodeParent = packageParent;
            if (m_shownLevels & Nodes) {
                // The number is only a label; setCheckState finds the node by node->id whichever
                // number is shown.
                const int number = (m_shownLevels & Packages) ? node->internalNodeNumber : node->id;
                CPUTreeSelectorItem* item = addItem(packageParent, CPUTreeSelectorItem::NodeKind,
                                                    QStringLiteral("Node %1").arg(number));
                item->node = node;
                nodeParent = item;
            }
            // Even with compute unit rows hidden the walk goes through the units; their CPUs then
            // land directly under nodeParent.
            if (topology->hasComputeUnits()) {
                for (const ComputeUnit* unit : node->computeUnits) {
                    QTreeWidgetItem* unitParent = nodeParent;
                    if (m_shownLevels & ComputeUnits) {
                        const int number = (m_shownLevels & Nodes) ? unit->index : unit->id;
                        CPUTreeSelectorItem* item =
                            addItem(nodeParent, CPUTreeSelectorItem::ComputeUnitKind,
                                    QStringLiteral("ComputeUnit %1").arg(number));
                        item->computeUnit = unit;
                        unitParent = item;
                    }
                    addCPUs(unitParent, unit->cpus);
                }
            } else {
                addCPUs(nodeParent, node->cpus);
            }
        }
    }
    expandAll();
    if (m_firstCore) {
        selectCoreItem(m_firstCore); // reports the core through onSelectionChanged
        if (m_selectedCore != m_firstCore) {
            // A disabled core cannot be selected; it is still the CPU the pages show.
            CPUTreeSelectorItem* first = m_firstCore;
            m_selectedCore = first;
            MessageBoxes::guarded(this, [this, first] { emit cpuSelected(first->cpu); });
        }
    }
    m_firstCore = nullptr;
    m_batch = false;
}

void CPUTreeSelector::selectCoreItem(CPUTreeSelectorItem* item)
{
    // This replaces the whole selection and also moves the current row. A disabled item stays
    // unselected, which setTopology tests for afterwards.
    const QModelIndex index = indexFromItem(item);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
}

CPUTreeSelectorItem* CPUTreeSelector::addItem(QTreeWidgetItem* parent, int kind, const QString& text)
{
    CPUTreeSelectorItem* item = new CPUTreeSelectorItem(parent, kind);
    item->setText(0, text);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    // Items are created with the depth already in force, so a rebuild needs no call of
    // applyEnabledDepth.
    if (m_enabledDepth >= levelOf(kind))
        flags |= Qt::ItemIsEnabled;
    item->setFlags(flags);
    // Qt draws a check box only once a check state is stored. An unset state already reads as
    // Unchecked, so a new core is not reported as toggled.
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

void CPUTreeSelector::addCPUs(QTreeWidgetItem* parent, const std::vector<CPU*>& cpus)
{
    // Without core rows m_firstCore stays null, and setTopology then selects nothing and emits no
    // cpuSelected.
    if (!(m_shownLevels & Cores))
        return;
    for (CPU* cpu : cpus) {
        // The label follows the shown levels, while selectCPU and setCheckState match by APIC ID
        // in either case.
        const int number = (m_shownLevels & Nodes) ? cpu->coreId : cpu->apicId;
        CPUTreeSelectorItem* item =
            addItem(parent, CPUTreeSelectorItem::CoreKind, QStringLiteral("Core %1").arg(number));
        item->cpu = cpu;
        if (!m_firstCore)
            m_firstCore = item;
    }
}

void CPUTreeSelector::setEnabledDepth(int depth)
{
    m_enabledDepth = depth;
    if (m_root) {
        // The walk starts below the root, so "All" stays enabled at every depth.
        for (int i = 0; i < m_root->childCount(); ++i)
            applyEnabledDepth(static_cast<CPUTreeSelectorItem*>(m_root->child(i)));
    }
}

void CPUTreeSelector::applyEnabledDepth(CPUTreeSelectorItem* item)
{
    Qt::ItemFlags flags = item->flags() & ~Qt::ItemIsEnabled;
    if (m_enabledDepth >= levelOf(item->kind()))
        flags |= Qt::ItemIsEnabled;
    // The item is set before its children, because Qt keeps a child disabled as long as its parent
    // is disabled.
    item->setFlags(flags);
    for (int i = 0; i < item->childCount(); ++i)
        applyEnabledDepth(static_cast<CPUTreeSelectorItem*>(item->child(i)));
}

void CPUTreeSelector::setShownLevels(Levels levels)
{
    m_shownLevels = levels;
    // This is a full rebuild: the ticks are forgotten and the first core is selected again. Before
    // the first topology the levels are only remembered.
    if (m_topology)
        setTopology(m_topology);
}

// In the topology's order, so that saves walk the CPUs the same way every time.
CPUTopology::CPUs CPUTreeSelector::checkedCPUs() const
{
    CPUTopology::CPUs cpus;
    if (!m_topology)
        return cpus;
    // m_checked is ordered by address, which differs between runs, so it only answers whether a
    // CPU is ticked.
    for (CPU* cpu : m_topology->cpus()) {
        if (m_checked.count(cpu))
            cpus.push_back(cpu);
    }
    return cpus;
}

void CPUTreeSelector::selectCPU(const CPU& cpu)
{
    if (!m_root)
        return;
    CPUTreeSelectorItem* selected = nullptr;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        CPUTreeSelectorItem* item = static_cast<CPUTreeSelectorItem*>(*it);
        if (item->kind() != CPUTreeSelectorItem::CoreKind)
            continue;
        // When the new core lies above the old one, both rows are selected for a moment;
        // onSelectionChanged picks the one that is not m_selectedCore. If no core matches, the
        // selection ends up empty and m_selectedCore stays.
        item->setSelected(item->cpu->apicId == cpu.apicId);
        // A disabled core refuses the selection, so the state is read back instead of taken from
        // the comparison.
        if (item->isSelected())
            selected = item;
    }
    // On a large machine the CPU's row may lie far below the first rows.
    if (selected)
        scrollToItem(selected);
}

// A core selected while the tree was hidden was scrolled to in a viewport not laid out yet.
void CPUTreeSelector::showEvent(QShowEvent* event)
{
    QTreeWidget::showEvent(event);
    if (m_selectedCore)
        scrollToItem(m_selectedCore);
}

void CPUTreeSelector::checkAll()
{
    // The root's setData passes the state down to every core. m_nesting returns to 0 only when the
    // root's call ends, so the count is reported once.
    if (m_root)
        m_root->setCheckState(0, Qt::Checked);
}

void CPUTreeSelector::uncheckAll()
{
    if (m_root)
        m_root->setCheckState(0, Qt::Unchecked);
}

void CPUTreeSelector::check(const CPU& cpu)
{
    setCheckState(CPUTreeSelectorItem::CoreKind, cpu.apicId, Qt::Checked);
}

void CPUTreeSelector::check(const ComputeUnit& computeUnit)
{
    setCheckState(CPUTreeSelectorItem::ComputeUnitKind, computeUnit.id, Qt::Checked);
}

void CPUTreeSelector::check(const Node& node)
{
    setCheckState(CPUTreeSelectorItem::NodeKind, node.id, Qt::Checked);
}

void CPUTreeSelector::check(const Package& package)
{
    setCheckState(CPUTreeSelectorItem::PackageKind, package.id, Qt::Checked);
}

void CPUTreeSelector::check(const CPUTopology::CPUs& cpus)
{
    setCheckState(cpus, Qt::Checked);
}

void CPUTreeSelector::uncheck(const CPU& cpu)
{
    setCheckState(CPUTreeSelectorItem::CoreKind, cpu.apicId, Qt::Unchecked);
}

void CPUTreeSelector::uncheck(const ComputeUnit& computeUnit)
{
    setCheckState(CPUTreeSelectorItem::ComputeUnitKind, computeUnit.id, Qt::Unchecked);
}

void CPUTreeSelector::uncheck(const Node& node)
{
    setCheckState(CPUTreeSelectorItem::NodeKind, node.id, Qt::Unchecked);
}

void CPUTreeSelector::uncheck(const Package& package)
{
    setCheckState(CPUTreeSelectorItem::PackageKind, package.id, Qt::Unchecked);
}

void CPUTreeSelector::uncheck(const CPUTopology::CPUs& cpus)
{
    setCheckState(cpus, Qt::Unchecked);
}

// Items are matched by the id of what they stand for: a core by APIC ID, a compute unit by
// its global id, a node by node id, a package by package id.
void CPUTreeSelector::setCheckState(int kind, int id, Qt::CheckState state)
{
    if (!m_root)
        return;
    // The matches are collected before the first is changed, because a change emits cpuToggled and
    // its slots would otherwise run in the middle of the iteration. An id without an item, or a
    // level that is not shown, changes nothing.
    std::vector<CPUTreeSelectorItem*> matches;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        CPUTreeSelectorItem* item = static_cast<CPUTreeSelectorItem*>(*it);
        if (item->kind() != kind)
            continue;
        int itemId = -1;
        switch (kind) {
        case CPUTreeSelectorItem::CoreKind: itemId = item->cpu->apicId; break;
        case CPUTreeSelectorItem::ComputeUnitKind: itemId = item->computeUnit->id; break;
        case CPUTreeSelectorItem::NodeKind: itemId = item->node->id; break;
        case CPUTreeSelectorItem::PackageKind: itemId = item->package->id; break;
        default: break;
        }
        if (itemId == id)
            matches.push_back(item);
    }
    for (CPUTreeSelectorItem* item : matches)
        item->setCheckState(0, state);
}

void CPUTreeSelector::setCheckState(const CPUTopology::CPUs& cpus, Qt::CheckState state)
{
    if (!m_root)
        return;
    // Each core's change would report its own count. With the batch flag, ticking eight unticked
    // cores emits cpuToggled eight times but checkedCPUCountChanged once, with the final count.
    // Each CPU costs one walk over the whole tree.
    m_batch = true;
    for (const CPU* cpu : cpus)
        setCheckState(CPUTreeSelectorItem::CoreKind, cpu->apicId, state);
    m_batch = false;
    reportCheckedCount();
}

void CPUTreeSelector::cpuCheckChanged(const CPU* cpu, bool checked)
{
    // The set is updated before the signal, so a slot that calls checkedCPUs already sees the
    // change. The cast is needed because checkedCPUs hands out non-const pointers.
    CPU* key = const_cast<CPU*>(cpu);
    if (checked)
        m_checked.insert(key);
    else
        m_checked.erase(key);
    emit cpuToggled(*cpu, checked);
}

void CPUTreeSelector::reportCheckedCount()
{
    const int count = int(m_checked.size());
    // Ticking a node whose cores are all ticked leaves the count equal, so nothing is emitted.
    if (count != m_reportedCount) {
        m_reportedCount = count;
        emit checkedCPUCountChanged(count);
    }
}

void CPUTreeSelector::onSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    // The selection is empty for a moment when selectCPU deselects the old core first, and when a
    // row is given back below. The last core is kept through both.
    if (selected.isEmpty())
        return;
    for (QTreeWidgetItem* each : selected) {
        CPUTreeSelectorItem* item = static_cast<CPUTreeSelectorItem*>(each);
        if (item->kind() == CPUTreeSelectorItem::CoreKind && item != m_selectedCore) {
            // The core is stored before the emission, so that a selection signal nested in it does
            // not announce the same core again.
            m_selectedCore = item;
            // The pages run inside this emission; nothing they throw may reach the event loop.
            MessageBoxes::guarded(this, [this, item] { emit cpuSelected(item->cpu); });
            return;
        }
    }
    // Only cores can be selected: another item gives the selection back to the last core.
    // Through the selection model: an item's own setSelected would overwrite the change
    // made here once the nested selection signal returns.
    for (QTreeWidgetItem* each : selected) {
        CPUTreeSelectorItem* item = static_cast<CPUTreeSelectorItem*>(each);
        if (item->kind() != CPUTreeSelectorItem::CoreKind) {
            selectionModel()->select(indexFromItem(item),
                                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
            // Example: Core 3 is selected and the user clicks "Node 0". Deselecting the node
            // raises a nested signal with an empty selection, which returns early; selecting Core
            // 3 raises another, which finds m_selectedCore unchanged. No cpuSelected is emitted.
            if (m_selectedCore)
                selectCoreItem(m_selectedCore);
            // The nested changes have made the list taken at the top out of date, so the loop must
            // not go on.
            return;
        }
    }
}
