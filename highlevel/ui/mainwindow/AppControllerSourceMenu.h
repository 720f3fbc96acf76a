#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERSOURCEMENU_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERSOURCEMENU_H

#include "highlevel/ui/mainwindow/AppController.h"
#include "highlevel/ui/mainwindow/TransitionSourceMenu.h"

class CorePStateTransitioner;

// The main window of the families whose "Set Transition Source" submenu chooses how the core
// P-state driver requests transitions ("Boost Aware" at start). Each family window says which
// driver is its own; the choice reaches only that one.
class AppControllerSourceMenu : public AppController
{
    Q_OBJECT

public:
    using DriverCheck = bool (*)(const CorePStateTransitioner& driver);

    template <class Driver> static bool isDriver(const CorePStateTransitioner& driver)
    {
        return dynamic_cast<const Driver*>(&driver) != nullptr;
    }

    ~AppControllerSourceMenu() override;

    const TransitionSourceMenu& transitionSources() const { return m_sources; }

public slots:
    void onConfigLoaded();
    void onPStateCtrlMSR(bool checked);
    void onCOFVID(bool checked);
    void onBoostAware(bool checked);

protected:
    // The check is a plain function rather than a virtual one: the submenu's first choice is
    // made while this constructor runs.
    AppControllerSourceMenu(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager,
                            DriverCheck ownDriver);

    void runStateChanged() override;

private:
    void chooseSource(TransitionSourceMenu::Source source);

    DriverCheck m_ownDriver;
    TransitionSourceMenu m_sources;
};

#endif
