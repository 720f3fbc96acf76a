#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERCADI_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERCADI_H

#include "highlevel/ui/mainwindow/AppControllerSourceMenu.h"

// The main window on Cadi processors: the "Set Transition Source" submenu reaches the Cadi driver.
class AppControllerCadi : public AppControllerSourceMenu
{
    Q_OBJECT

public:
    AppControllerCadi(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager);
    ~AppControllerCadi() override;

signals:
    // Connected to the table controller's pstatesUpdated(); nothing emits it yet.
    void onPStatesUpdated();
};

#endif
