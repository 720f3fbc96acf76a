#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_WINDOWSWITCHES_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_WINDOWSWITCHES_H

class QAction;

// The boolean configuration switches behind the family windows' checkable actions, and the
// way those windows take an action off their form.
class WindowSwitches
{
public:
    static bool read(const char* key);
    static void write(const char* key, bool value);
    // Hidden as the form's older toolkit hid them: off the menus, and no shortcut either.
    static void hide(QAction* action);
    // Enables or disables an action the family shows; a hidden action stays disabled.
    static void enableIfShown(QAction* action, bool enabled);
};

#endif
