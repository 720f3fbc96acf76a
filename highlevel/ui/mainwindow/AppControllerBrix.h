#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERBRIX_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERBRIX_H

#include "highlevel/ui/mainwindow/AppController.h"

// The main window on Brix processors. Brix tables come from the firmware or are generated;
// the registers saved at start-up are never restored, and a loaded configuration changes
// none of the window's own switches.
class AppControllerBrix : public AppController
{
    Q_OBJECT

public:
    AppControllerBrix(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager);
    ~AppControllerBrix() override;

protected:
    void runStateChanged() override;
};

#endif
