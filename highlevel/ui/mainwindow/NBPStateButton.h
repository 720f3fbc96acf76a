#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_NBPSTATEBUTTON_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_NBPSTATEBUTTON_H

#include "highlevel/ui/mainwindow/StateButton.h"

class NBPState;
class NBPStatePopupController;

// One cell of an NB column: active while its NB P-state is current, error after a failed
// transition to it (until it becomes current), inactive otherwise.
class NBPStateButton : public StateButton
{
    Q_OBJECT

public:
    NBPStateButton(NBPState* pstate, QWidget* parent = nullptr);

    NBPState* pstate() const { return m_pstate; }
    NBPStatePopupController* popup() const;

signals:
    void nbpstateClicked(NBPState* pstate);

public slots:
    void onClicked();
    void currentNBPStateChanged(NBPState* current);
    void nbpstateFailed(NBPState* target);
    void refreshColors();

    // Room for the caption, so that a narrow NB frame beside the memory frame never cuts it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    QWidget* makePopup() override;
    // The pop-up has nothing to show; as a plain child it would only blank part of the grid.
    bool showsPopup() const override { return false; }

private:
    bool isOwn(NBPState* other) const;

    NBPState* m_pstate;
};

#endif
