#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_NBPSTATELABELSCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_NBPSTATELABELSCONTROLLER_H

#include "highlevel/ui/mainwindow/LabelColumn.h"

class NBPStateLabelController;
class NBPStateOrderedSet;

// The label column of the NB grid: one row label per NB P-state of the ordered set.
class NBPStateLabelsController : public LabelColumn
{
    Q_OBJECT

public:
    explicit NBPStateLabelsController(QObject* parent);

    void addToLayout(NBPStateOrderedSet* pstates, QGridLayout* grid, int firstRow);
    NBPStateLabelController* label(int index) const;
};

#endif
