#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_MEMORYPSTATELABELSCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_MEMORYPSTATELABELSCONTROLLER_H

#include "highlevel/ui/mainwindow/LabelColumn.h"

class MemoryPStateLabelController;
class MemoryPStateOrderedSet;

// The label column of the memory grid: one row label per memory P-state of the ordered set.
class MemoryPStateLabelsController : public LabelColumn
{
    Q_OBJECT

public:
    explicit MemoryPStateLabelsController(QObject* parent);

    void addToLayout(MemoryPStateOrderedSet* pstates, QGridLayout* grid, int firstRow);
    MemoryPStateLabelController* label(int index) const;
};

#endif
