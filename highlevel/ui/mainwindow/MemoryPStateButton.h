#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_MEMORYPSTATEBUTTON_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_MEMORYPSTATEBUTTON_H

#include "highlevel/ui/mainwindow/StateButton.h"

class MemoryPState;
class MemoryPStatePopupController;

// One cell of a memory column: active while its memory P-state is current, inactive
// otherwise. Memory P-states are shown, not driven, so a click does nothing.
class MemoryPStateButton : public StateButton
{
    Q_OBJECT

public:
    MemoryPStateButton(MemoryPState* pstate, QWidget* parent = nullptr);

    MemoryPState* pstate() const { return m_pstate; }
    MemoryPStatePopupController* popup() const;

public slots:
    void currentMemoryPStateChanged(MemoryPState* current);

protected:
    QWidget* makePopup() override;
    // The pop-up has nothing to show; as a plain child it would only blank part of the grid.
    bool showsPopup() const override { return false; }

private:
    MemoryPState* m_pstate;
};

#endif
