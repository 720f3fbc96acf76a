/*
 * Builds an exclusive submenu of checkable actions and ties it to three boolean configuration
 * keys. The constructor creates the actions and writes the starting keys, writeKeys() stores a
 * choice, and checkFromConfig() turns the stored keys back into a check mark. Neither of the last
 * two calls the other, so code that changes the keys has to ask for the check mark itself.
 */
#include "highlevel/ui/mainwindow/TransitionSourceMenu.h"

#include "app/ConfigKeys.h"
#include "highlevel/ui/mainwindow/WindowSwitches.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

TransitionSourceMenu::TransitionSourceMenu(QMainWindow* window, QMenu* tools)
    : m_group(window), m_menu(nullptr), m_boostAware(nullptr), m_pstateCtrlMSR(nullptr), m_cofvid(nullptr)
{
    tools->addSeparator();
    m_menu = new QMenu(QStringLiteral("Set Transition Source"), tools);
    m_menu->setObjectName(QStringLiteral("menuSetTransitionSource"));
    tools->addMenu(m_menu);
    m_boostAware = addAction(window, "Boost Aware", "m_action_setBoostAware");
    m_pstateCtrlMSR = addAction(window, "PState Control MSR", "m_action_setPStateCtrlMSR");
    m_cofvid = addAction(window, "COF VID", "m_action_setCOFVID");

    // Overwrites whatever the three keys held, so a stored choice has to be loaded after the menu
    // is made.
    writeKeys(BoostAware);

    m_group.addAction(m_pstateCtrlMSR);
    m_group.addAction(m_cofvid);
    m_group.addAction(m_boostAware);
    m_group.setExclusive(true);
    WindowSwitches::hide(m_cofvid);
}

QAction* TransitionSourceMenu::addAction(QMainWindow* window, const char* text, const char* objectName)
{
    QAction* action = new QAction(QString::fromLatin1(text), window);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setCheckable(true);
    m_menu->addAction(action);
    return action;
}

void TransitionSourceMenu::writeKeys(Source source)
{
    // Comparing one source with all three names leaves exactly one key true: BoostAware writes
    // false, true, false.
    WindowSwitches::write(ConfigKeys::USE_PSTATE_CONTROL, source == PStateControl);
    WindowSwitches::write(ConfigKeys::USE_BOOST_AWARE, source == BoostAware);
    WindowSwitches::write(ConfigKeys::USE_COFVID, source == COFVID);
}

void TransitionSourceMenu::checkFromConfig()
{
    // The first true key wins, and the exclusive group unchecks the action chosen before.
    if (WindowSwitches::read(ConfigKeys::USE_PSTATE_CONTROL))
        m_pstateCtrlMSR->setChecked(true);
    else if (WindowSwitches::read(ConfigKeys::USE_BOOST_AWARE))
        m_boostAware->setChecked(true);
    else
        m_cofvid->setChecked(true);
}

// Only the submenu is locked: "COF VID" stays hidden and disabled whatever happens.
void TransitionSourceMenu::setEnabled(bool enabled)
{
    m_menu->setEnabled(enabled);
    m_menu->menuAction()->setEnabled(enabled);
}
