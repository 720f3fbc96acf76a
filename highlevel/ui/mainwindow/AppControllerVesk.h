#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERVESK_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERVESK_H

#include "highlevel/ui/mainwindow/AppController.h"
#include "highlevel/ui/mainwindow/TransitionSourceMenu.h"

#include <QActionGroup>

class QAction;
class QMenu;

// The main window on Vesk processors. Boost-capable processors (revision index 4) get the
// "Set Transition Source" submenu, which chooses how the core P-state driver requests
// transitions: through the P-state control MSR or the "Boost Aware" method.
class AppControllerVesk : public AppController
{
    Q_OBJECT

public:
    AppControllerVesk(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager);
    ~AppControllerVesk() override;

    QMenu* transitionSourceMenu() const { return m_transitionSourceMenu; }
    QAction* boostAwareAction() const { return m_boostAware; }
    QAction* pstateCtrlMSRAction() const { return m_pstateCtrlMSR; }

public slots:
    void onUsePStateToggled(bool enabled);
    void onConfigLoaded();
    void onPStateCtrlMSR(bool checked);
    void onCOFVID(bool checked);
    void onBoostAware(bool checked);

protected:
    void runStateChanged() override;

private:
    void createTransitionSourceMenu();
    void setTransitionSource(TransitionSourceMenu::Source source);
    void checkTransitionSourceFromConfig();

    QAction* m_boostAware;
    QAction* m_pstateCtrlMSR;
    QActionGroup m_group;
    QMenu* m_transitionSourceMenu;
    bool m_boostCapable;
};

#endif
