/*
 * Spreads one change of a check state through the tree. setData first lets passUpwards adjust the
 * parent, whose own setData climbs further, and then sets the children, which do the same below. A
 * core that really changes is reported to the tree, and the outermost call reports the count.
 */
#include "highlevel/ui/mainwindow/CPUTreeSelectorItem.h"

#include "highlevel/ui/mainwindow/CPUTreeSelector.h"

CPUTreeSelectorItem::CPUTreeSelectorItem(QTreeWidgetItem* parent, int kind)
    : QTreeWidgetItem(parent),
      topology(nullptr),
      package(nullptr),
      node(nullptr),
      computeUnit(nullptr),
      cpu(nullptr),
      m_kind(kind),
      m_suppress(false)
{
}

CPUTreeSelectorItem::CPUTreeSelectorItem(QTreeWidget* parent, int kind)
    : QTreeWidgetItem(parent),
      topology(nullptr),
      package(nullptr),
      node(nullptr),
      computeUnit(nullptr),
      cpu(nullptr),
      m_kind(kind),
      m_suppress(false)
{
}

void CPUTreeSelectorItem::setData(int column, int role, const QVariant& value)
{
    CPUTreeSelector* tree = qobject_cast<CPUTreeSelector*>(treeWidget());
    if (role != Qt::CheckStateRole || !tree) {
        QTreeWidgetItem::setData(column, role, value);
        return;
    }

    const Qt::CheckState state = static_cast<Qt::CheckState>(value.toInt());
    ++tree->m_nesting;
    if (m_kind != All)
        passUpwards(state);

    bool stored = false;
    if (m_kind == CoreKind) {
        // Setting a state the core already has must not emit cpuToggled. A changed core is stored
        // before the report, so that slots read the new state.
        if (checkState(column) != state) {
            QTreeWidgetItem::setData(column, role, value);
            stored = true;
            tree->cpuCheckChanged(cpu, state == Qt::Checked);
        }
    } else if (!m_suppress) {
        for (int i = 0; i < childCount(); ++i)
            child(i)->setCheckState(column, state);
    }

    --tree->m_nesting;
    if (tree->m_nesting == 0 && !tree->m_batch)
        tree->reportCheckedCount();
    if (!stored)
        QTreeWidgetItem::setData(column, role, value);
}

// A tick completes the parent when no sibling is left unticked; an untick always clears the
// parent, and so every ancestor up to "All".
void CPUTreeSelectorItem::passUpwards(Qt::CheckState state)
{
    QTreeWidgetItem* above = parent();
    if (!above)
        return;
    if (state == Qt::Checked) {
        for (int i = 0; i < above->childCount(); ++i) {
            QTreeWidgetItem* sibling = above->child(i);
            // This item's own new state is not stored yet: when Core 1 is ticked after Core 0, it
            // still reads Unchecked here and has to be left out.
            if (sibling != this && sibling->checkState(0) == Qt::Unchecked)
                return;
        }
        setParentState(Qt::Checked);
    } else if (state == Qt::Unchecked) {
        setParentState(Qt::Unchecked);
    }
}

void CPUTreeSelectorItem::setParentState(Qt::CheckState state)
{
    CPUTreeSelectorItem* above = static_cast<CPUTreeSelectorItem*>(parent());
    const bool wasSuppressed = above->m_suppress;
    // Without the flag, unticking Core 0 would clear its node, and the node would then untick Core
    // 1 as well.
    above->m_suppress = true;
    above->setCheckState(0, state);
    above->m_suppress = wasSuppressed;
}
