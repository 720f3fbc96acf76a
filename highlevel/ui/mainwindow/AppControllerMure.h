#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERMURE_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERMURE_H

#include "highlevel/ui/mainwindow/AppControllerSourceMenu.h"

// The main window on Mure processors: the "Set Transition Source" submenu reaches the Mure driver.
class AppControllerMure : public AppControllerSourceMenu
{
    Q_OBJECT

public:
    AppControllerMure(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager);
    ~AppControllerMure() override;

signals:
    // Connected to the table controller's pstatesUpdated(); nothing emits it yet.
    void onPStatesUpdated();
};

#endif
