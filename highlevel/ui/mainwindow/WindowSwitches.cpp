/*
 * Static helpers that read and write boolean keys directly under the configuration root and switch
 * actions on or off.
 */
#include "highlevel/ui/mainwindow/WindowSwitches.h"

#include "app/Configuration.h"

#include <QAction>

bool WindowSwitches::read(const char* key)
{
    return Configuration::instance().child(key).getValue<bool>();
}

void WindowSwitches::write(const char* key, bool value)
{
    Configuration::instance().child(key).setValue<bool>(value);
}

void WindowSwitches::hide(QAction* action)
{
    action->setVisible(false);
    action->setEnabled(false);
}

void WindowSwitches::enableIfShown(QAction* action, bool enabled)
{
    // isVisible() is the action's own flag, not whether its menu is open.
    action->setEnabled(enabled && action->isVisible());
}
