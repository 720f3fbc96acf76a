/*
 * Fills the NB label column with one label per P-state, in the set's order, so an index here names
 * the same row as in the button columns.
 */
#include "highlevel/ui/mainwindow/NBPStateLabelsController.h"

#include "highlevel/ui/mainwindow/NBPStateLabelController.h"
#include "transition/NBPStateOrderedSet.h"

NBPStateLabelsController::NBPStateLabelsController(QObject* parent)
    : LabelColumn(parent)
{
}

void NBPStateLabelsController::addToLayout(NBPStateOrderedSet* pstates, QGridLayout* grid, int firstRow)
{
    std::vector<QWidget*> labels;
    for (NBPState* pstate : *pstates)
        labels.push_back(new NBPStateLabelController(pstate, parentWidget()));
    place(labels, grid, firstRow);
}

NBPStateLabelController* NBPStateLabelsController::label(int index) const
{
    // Valid because addToLayout() creates only this type.
    return static_cast<NBPStateLabelController*>(labelAt(index));
}
