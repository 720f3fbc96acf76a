#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERFACTORYPIRK_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERFACTORYPIRK_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/mainwindow/AppController.h"

#include <utility>

class PowerSchemeManager;
class SystemAccessor;

// Makes the Pirk main window; registered for Pirk and Pirk2 during static initialisation.
class AppControllerFactoryPirk
    : public FamilyFactory<AppController, std::pair<SystemAccessor*, PowerSchemeManager*>>
{
public:
    AppControllerFactoryPirk();
    AppController* create(const std::pair<SystemAccessor*, PowerSchemeManager*>& param) override;
};

#endif
