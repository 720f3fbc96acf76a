#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERMURE_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERMURE_H

#include "highlevel/ui/mainwindow/AppController.h"
#include "highlevel/ui/mainwindow/TransitionSourceMenu.h"

// The main window on Mure processors: the "Set Transition Source" submenu chooses how the
// core P-state driver requests transitions ("Boost Aware" at start).
class AppControllerMure : public AppController
{
    Q_OBJECT

public:
    AppControllerMure(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager);
    ~AppControllerMure() override;

    const TransitionSourceMenu& transitionSources() const { return m_sources; }

signals:
    // Connected to the table controller's pstatesUpdated(); nothing emits it yet.
    void onPStatesUpdated();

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
