/*
 * Declares the memory row label, which adds only a constructor to RowLabel and leaves the rest to
 * that base.
 */
#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_MEMORYPSTATELABELCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_MEMORYPSTATELABELCONTROLLER_H

#include "highlevel/ui/mainwindow/RowLabel.h"

class MemoryPState;

// One row of the memory label column.
class MemoryPStateLabelController : public RowLabel
{
    Q_OBJECT

public:
    // The P-state is read during construction and no pointer to it is kept here.
    MemoryPStateLabelController(MemoryPState* pstate, QWidget* parent = nullptr);
};

#endif
