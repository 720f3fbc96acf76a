/*
 * Reads rows of a Qt tree by their labels and reshapes a CPU topology so that tests can have a
 * second node. The lookups compare column 0 and throw when no row matches, so a wrong label ends
 * the test with its name in the message. The topology change relinks existing CPU records in
 * place, so it has to run before anything that reads the node layout.
 */
#include "tests/highlevel/ui/sysinfo/CPUInfoTreeTestSupport.h"

#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/Package.h"

#include <QTreeWidget>

#include <stdexcept>

namespace cpuinfotest {

QStringList childLabels(const QTreeWidgetItem* item)
{
    QStringList labels;
    for (int i = 0; i < item->childCount(); ++i)
        labels << item->child(i)->text(0);
    return labels;
}

QStringList topLevelLabels(const QTreeWidget& tree)
{
    QStringList labels;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        labels << tree.topLevelItem(i)->text(0);
    return labels;
}

QTreeWidgetItem* child(QTreeWidgetItem* item, const QString& label)
{
    // Only direct children are searched, and the first of several equal labels wins.
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0) == label)
            return item->child(i);
    throw std::runtime_error("no row " + label.toStdString());
}

QTreeWidgetItem* topLevel(QTreeWidget& tree, const QString& label)
{
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        if (tree.topLevelItem(i)->text(0) == label)
            return tree.topLevelItem(i);
    throw std::runtime_error("no top-level item " + label.toStdString());
}

QString value(QTreeWidget& tree, const QStringList& path)
{
    QTreeWidgetItem* item = topLevel(tree, path.front());
    // The first label was used up by the top-level lookup, so a one-label path yields that item's
    // own value; an empty path is not allowed.
    for (int i = 1; i < path.size(); ++i)
        item = child(item, path[i]);
    return item->text(1);
}

void addSecondNode(CPUTopology& topology, SecondNode where)
{
    Node* first = topology.nodes().front();
    Node* second = new Node;
    second->id = 1;
    // Rounds down: of 5 CPUs, node 0 keeps 2 and node 1 gets 3.
    const std::size_t half = first->cpus.size() / 2;
    // Copy before the resize below, which drops these pointers from node 0.
    second->cpus.assign(first->cpus.begin() + half, first->cpus.end());
    first->cpus.resize(half);
    int coreId = 0;
    for (CPU* cpu : second->cpus) {
        cpu->node = second;
        cpu->coreId = coreId++;
    }
    topology.nodes().push_back(second);

    if (where == SamePackage) {
        second->internalNodeNumber = 1;
        second->package = first->package;
        first->package->nodes.push_back(second);
        return;
    }
    Package* package = new Package;
    package->id = 1;
    package->nodes.push_back(second);
    second->internalNodeNumber = 0;
    second->package = package;
    topology.packages().push_back(package);
}

} // namespace cpuinfotest
