#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_CPUTREESELECTORITEM_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_CPUTREESELECTORITEM_H

#include <QTreeWidgetItem>

class CPU;
class ComputeUnit;
class CPUTopology;
class Node;
class Package;

// One item of the CPU tree. It keeps the ticks of its parent and children consistent
// itself, in setData, so that the user's click and the tree's own slots go the same way.
class CPUTreeSelectorItem : public QTreeWidgetItem
{
public:
    enum Kind { All = 0, PackageKind = 1, NodeKind = 2, ComputeUnitKind = 3, CoreKind = 4 };

    CPUTreeSelectorItem(QTreeWidgetItem* parent, int kind);
    CPUTreeSelectorItem(QTreeWidget* parent, int kind);

    void setData(int column, int role, const QVariant& value) override;

    int kind() const { return m_kind; }

    // What the item stands for, by kind (the others stay null); not owned.
    CPUTopology* topology;
    const Package* package;
    const Node* node;
    const ComputeUnit* computeUnit;
    CPU* cpu;

private:
    void passUpwards(Qt::CheckState state);
    void setParentState(Qt::CheckState state);

    int m_kind;
    // Set while a change of the check state comes up from a child: the parent then does not
    // pass it down again.
    bool m_suppress;
};

#endif
