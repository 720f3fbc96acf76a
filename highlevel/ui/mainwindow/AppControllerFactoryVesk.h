#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERFACTORYVESK_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERFACTORYVESK_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/mainwindow/AppController.h"

#include <utility>

class PowerSchemeManager;
class SystemAccessor;

// Makes the Vesk main window; registered for the Vesk family during static initialisation.
class AppControllerFactoryVesk
    : public FamilyFactory<AppController, std::pair<SystemAccessor*, PowerSchemeManager*>>
{
public:
    AppControllerFactoryVesk();
    AppController* create(const std::pair<SystemAccessor*, PowerSchemeManager*>& param) override;
};

#endif
