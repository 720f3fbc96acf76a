#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_TRANSITIONSOURCEMENU_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_TRANSITIONSOURCEMENU_H

#include <QActionGroup>

class QAction;
class QMainWindow;
class QMenu;

// The "Set Transition Source" submenu of the Sorn, Pirk, Cadi and Mure windows: "Boost
// Aware", "PState Control MSR" and the never shown "COF VID", one exclusive choice that
// mirrors the configuration keys usePStateControl, useBoostAware and useCOFVID. The window
// connects the actions to its own slots and sets its family's driver.
class TransitionSourceMenu
{
public:
    // Transition sources of the core P-state drivers.
    enum Source { PStateControl = 0, COFVID = 1, BoostAware = 2 };

    // Appends a separator and the submenu to tools, creates the actions, writes the keys for
    // "Boost Aware" and groups the actions; nothing is checked yet.
    TransitionSourceMenu(QMainWindow* window, QMenu* tools);

    QMenu* menu() const { return m_menu; }
    QAction* boostAware() const { return m_boostAware; }
    QAction* pstateCtrlMSR() const { return m_pstateCtrlMSR; }
    QAction* cofvid() const { return m_cofvid; }

    // Writes the three keys, in the order usePStateControl, useBoostAware, useCOFVID.
    static void writeKeys(Source source);
    // Checks the action the keys choose: "PState Control MSR" when usePStateControl, else
    // "Boost Aware" when useBoostAware, else "COF VID".
    void checkFromConfig();
    void setEnabled(bool enabled);

private:
    QAction* addAction(QMainWindow* window, const char* text, const char* objectName);

    QActionGroup m_group;
    QMenu* m_menu;
    QAction* m_boostAware;
    QAction* m_pstateCtrlMSR;
    QAction* m_cofvid;
};

#endif
