#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERPIRK_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERPIRK_H

#include "highlevel/ui/mainwindow/AppController.h"
#include "highlevel/ui/mainwindow/TransitionSourceMenu.h"

// The main window on Pirk and Pirk2 processors: the "Set Transition Source" submenu chooses how the
// core P-state driver requests transitions ("Boost Aware" at start).
class AppControllerPirk : public AppController
{
    Q_OBJECT

public:
    AppControllerPirk(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager);
    ~AppControllerPirk() override;

    const TransitionSourceMenu& transitionSources() const { return m_sources; }

public slots:
    void onRestoreRegistersToggled(bool enabled);
    void onDisplayDisabledPStatesToggled(bool enabled);
    void onConfigLoaded();
    void onPStateCtrlMSR(bool checked);
    void onCOFVID(bool checked);
    void onBoostAware(bool checked);

protected:
    void runStateChanged() override;

private:
    void chooseSource(TransitionSourceMenu::Source source);

    TransitionSourceMenu m_sources;
};

#endif
