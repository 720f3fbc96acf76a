#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_MEMORYPSTATEPOPUPCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_MEMORYPSTATEPOPUPCONTROLLER_H

#include <QWidget>

class MemoryPState;

// The hover pop-up of a Memory P-state button or node label. It has no values to show, and as a
// plain child widget it would only blank part of the grid, so its owners never show it.
class MemoryPStatePopupController : public QWidget
{
    Q_OBJECT

public:
    explicit MemoryPStatePopupController(QWidget* parent = nullptr);

    void setMemoryPState(MemoryPState* pstate);
};

#endif
