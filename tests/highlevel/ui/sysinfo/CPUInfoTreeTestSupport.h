#ifndef VANTREL_TESTS_HIGHLEVEL_UI_SYSINFO_CPUINFOTREETESTSUPPORT_H
#define VANTREL_TESTS_HIGHLEVEL_UI_SYSINFO_CPUINFOTREETESTSUPPORT_H

#include <QString>
#include <QStringList>

class CPUTopology;
class QTreeWidget;
class QTreeWidgetItem;

namespace cpuinfotest {

QStringList childLabels(const QTreeWidgetItem* item);
QStringList topLevelLabels(const QTreeWidget& tree);
// A child by its label; throws when there is none.
QTreeWidgetItem* child(QTreeWidgetItem* item, const QString& label);
QTreeWidgetItem* topLevel(QTreeWidget& tree, const QString& label);
// Column 1 of the row at a path of labels from the top level ({"Node 0", "Core 1", "BrandID"}).
QString value(QTreeWidget& tree, const QStringList& path);

// The families whose topology puts every CPU on node 0 get a second node for the tests: the
// upper half of node 0's CPUs moves to a new node 1 (device 19h), with core ids from 0 again,
// either as the second node of package 0 (internal node number 1) or as package 1's only node.
// The topology owns the new records.
enum SecondNode { SamePackage, OwnPackage };
void addSecondNode(CPUTopology& topology, SecondNode where);

} // namespace cpuinfotest

#endif
