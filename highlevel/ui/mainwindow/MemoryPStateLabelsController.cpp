/*
 * Creates one label per memory P-state, in the set's order, and hands them to the base class for
 * placing in the grid.
 */
#include "highlevel/ui/mainwindow/MemoryPStateLabelsController.h"

#include "highlevel/ui/mainwindow/MemoryPStateLabelController.h"
#include "transition/MemoryPStateOrderedSet.h"

MemoryPStateLabelsController::MemoryPStateLabelsController(QObject* parent)
    : LabelColumn(parent)
{
}

void MemoryPStateLabelsController::addToLayout(MemoryPStateOrderedSet* pstates, QGridLayout* grid, int firstRow)
{
    std::vector<QWidget*> labels;
    for (MemoryPState* pstate : *pstates)
        labels.push_back(new MemoryPStateLabelController(pstate, parentWidget()));
    place(labels, grid, firstRow);
}

MemoryPStateLabelController* MemoryPStateLabelsController::label(int index) const
{
    // The cast relies on addToLayout() placing only labels of this type.
    return static_cast<MemoryPStateLabelController*>(labelAt(index));
}
