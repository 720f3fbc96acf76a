#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERCADI_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERCADI_H

#include "highlevel/ui/mainwindow/AppController.h"
#include "highlevel/ui/mainwindow/TransitionSourceMenu.h"

// The main window on Cadi processors: the "Set Transition Source" submenu chooses how the
// core P-state driver requests transitions ("Boost Aware" at start).
class AppControllerCadi : public AppController
{
    Q_OBJECT

public:
    AppControllerCadi(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager);
    ~AppControllerCadi() override;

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
