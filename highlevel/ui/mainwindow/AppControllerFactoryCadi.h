#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERFACTORYCADI_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLERFACTORYCADI_H

#include "app/FamilyFactory.h"
#include "highlevel/ui/mainwindow/AppController.h"

#include <utility>

class PowerSchemeManager;
class SystemAccessor;

// Makes the Cadi main window; registered for its family during static initialisation.
class AppControllerFactoryCadi
    : public FamilyFactory<AppController, std::pair<SystemAccessor*, PowerSchemeManager*>>
{
public:
    AppControllerFactoryCadi();
    AppController* create(const std::pair<SystemAccessor*, PowerSchemeManager*>& param) override;
};

#endif
