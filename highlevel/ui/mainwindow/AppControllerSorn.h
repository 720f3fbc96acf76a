#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERSORN_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERSORN_H

#include "highlevel/ui/mainwindow/AppControllerSourceMenu.h"

// The main window on Sorn processors: the "Set Transition Source" submenu reaches the Sorn driver.
class AppControllerSorn : public AppControllerSourceMenu
{
    Q_OBJECT

public:
    AppControllerSorn(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager);
    ~AppControllerSorn() override;
};

#endif
