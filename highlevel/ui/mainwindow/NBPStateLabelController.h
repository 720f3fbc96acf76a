#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_NBPSTATELABELCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_NBPSTATELABELCONTROLLER_H

#include "highlevel/ui/mainwindow/RowLabel.h"

class NBPState;

// One row of the NB label column.
class NBPStateLabelController : public RowLabel
{
    Q_OBJECT

public:
    NBPStateLabelController(NBPState* pstate, QWidget* parent = nullptr);
};

#endif
