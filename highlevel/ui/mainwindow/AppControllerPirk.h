#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERPIRK_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERPIRK_H

#include "highlevel/ui/mainwindow/AppControllerSourceMenu.h"

// The main window on Pirk and Pirk2 processors: the "Set Transition Source" submenu reaches the Pirk driver.
class AppControllerPirk : public AppControllerSourceMenu
{
    Q_OBJECT

public:
    AppControllerPirk(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager);
    ~AppControllerPirk() override;
};

#endif
