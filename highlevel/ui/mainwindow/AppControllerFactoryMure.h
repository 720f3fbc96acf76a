#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERFACTORYMURE_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERFACTORYMURE_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/mainwindow/AppController.h"

#include <utility>

class PowerSchemeManager;
class SystemAccessor;

// Makes the Mure main window; registered for its family during static initialisation.
class AppControllerFactoryMure
    : public FamilyFactory<AppController, std::pair<SystemAccessor*, PowerSchemeManager*>>
{
public:
    AppControllerFactoryMure();
    AppController* create(const std::pair<SystemAccessor*, PowerSchemeManager*>& param) override;
};

#endif
