#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_PSTATEBUTTON_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_PSTATEBUTTON_H

#include "highlevel/ui/mainwindow/StateButton.h"

class CorePState;
class PStatePopupController;

// One cell of a core column: a coloured button for one P-state of the core's table.
// Active while the P-state is current, error after a failed transition to it (until it
// becomes current), disabled when the P-state is not enabled, inactive otherwise.
class PStateButton : public StateButton
{
    Q_OBJECT

public:
    PStateButton(CorePState* pstate, QWidget* parent = nullptr);

    CorePState* pstate() const { return m_pstate; }
    PStatePopupController* popup() const;

signals:
    void pstateClicked(CorePState* pstate);

public slots:
    void onClicked();
    void currentPStateChanged(CorePState* current);
    void pstateFailed(CorePState* target);
    void refreshColors();

protected:
    QWidget* makePopup() override;

private:
    bool isOwn(CorePState* other) const;
    QColor restingColor() const;

    CorePState* m_pstate;
};

#endif
