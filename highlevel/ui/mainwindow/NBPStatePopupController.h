#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_NBPSTATEPOPUPCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_NBPSTATEPOPUPCONTROLLER_H

#include <QWidget>

class NBPState;

// The hover pop-up of a NB P-state button or node label. It has no values to show, and as a
// plain child widget it would only blank part of the grid, so its owners never show it.
class NBPStatePopupController : public QWidget
{
    Q_OBJECT

public:
    explicit NBPStatePopupController(QWidget* parent = nullptr);

    void setNBPState(NBPState* pstate);
};

#endif
