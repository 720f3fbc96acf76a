#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERFACTORYSORN_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERFACTORYSORN_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/mainwindow/AppController.h"

#include <utility>

class PowerSchemeManager;
class SystemAccessor;

// Makes the Sorn main window; registered for its family during static initialisation.
class AppControllerFactorySorn
    : public FamilyFactory<AppController, std::pair<SystemAccessor*, PowerSchemeManager*>>
{
public:
    AppControllerFactorySorn();
    AppController* create(const std::pair<SystemAccessor*, PowerSchemeManager*>& param) override;
};

#endif
