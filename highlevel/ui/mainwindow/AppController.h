#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_APPCONTROLLER_H

#include "lowlevel/PreviousPowerScheme.h"
#include "pstates/CorePStateTable.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class CommandlineController;
class PowerScheme;
class PowerSchemeManager;
class PStateTableController;
class QCloseEvent;
class SystemAccessor;

namespace Ui {
class AppView;
}

// The program's only main window: menus, tool bar and actions around the P-state grid.
// Switches the operating system to the fixed-performance power scheme for its lifetime,
// saves and opens configuration files, shows About and Help, keeps the actions that must
// not be used during a run disabled, and closes only once runs and log merges have ended.
// One subclass per processor family hides what its family cannot use.
class AppController : public QMainWindow
{
    Q_OBJECT

public:
    static const int CLOSE_DELAY_MS = 1000;

    // Throws std::runtime_error "System does not support PState transitions" when a
    // processor lacks hardware P-state control; what the table controller throws passes.
    AppController(SystemAccessor* systemAccessor, PowerSchemeManager* powerSchemeManager,
                  QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~AppController() override;

    PStateTableController* tableController() const { return m_tableController; }
    CommandlineController* commandlineController() const { return m_commandlineController; }
    Ui::AppView& form() const { return *m_ui; }
    const QString& configurationFileName() const { return m_configFileName; }
    int runningCores() const;
    int soloNBRuns() const;
    bool isClosePending() const { return m_closePending; }
    // What onStart does, with the given arguments in place of the process's own.
    void startWith(const QStringList& arguments);
    // 1 when an unattended run asked for on the command line could not start, its logs could
    // not be merged, the registers not restored at the close, or a power-scheme file not
    // written; the entry point then ends with that code.
    int exitCode() const { return m_exitCode; }
    // Whether the last run went without P-states whose registers could not be read; the entry
    // point tells an unattended script so, as it tells of a processor left out.
    bool runLeftOutPStates() const;
    // Sizes the window to the whole grid, or, when that would not fit the screen's
    // available geometry, to that geometry with the grid scrolling.
    void fitToScreen();
    void setVisible(bool visible) override;

signals:
    // The tree holds a configuration to apply (a loaded file, the command line's settings): the
    // table and its pages take it, then the window's own switches follow it.
    void configLoaded();

public slots:
    void onConfig();
    void onCoresStarted(int count);
    void onCoresStopped(int count);
    void onSoloNBStarted();
    void onSoloNBStopped();
    virtual void onLoadFused();
    virtual void onLoadGenerated();
    virtual void onLoadMSRs();
    virtual void onLoadPSS();
    virtual void onLoadXPSS();
    void onSaveConfigAs();
    void onSaveConfig();
    void onLoadConfig();
    // Applies the command line; lets its exceptions reach the entry point.
    void onStart();
    void onAbout();
    void onHelp();
    void onConsolidateDone();
    // The family windows' "Restore Registers" and "Display Disabled PStates" switches; the
    // latter rebuilds the tables through reloadTablesUnlessCustom.
    void onRestoreRegistersToggled(bool enabled);
    void onDisplayDisabledPStatesToggled(bool enabled);

protected:
    virtual void loadPStates(CorePStateTable::Source source);
    virtual void loadNBPStates();
    virtual void runStateChanged() = 0;
    // True while cores or solo NB runs go (the table controller's run lock): nothing may then
    // change the driver or the tables, nor apply a configuration load.
    bool isRunning() const;
    // For the family windows' "Display Disabled PStates": rebuilds the tables from the
    // source of the first table, unless that table is custom (or there is none).
    void reloadTablesUnlessCustom();
    void closeEvent(QCloseEvent* event) override;

    SystemAccessor* systemAccessor() const { return m_systemAccessor; }

private slots:
    void onCloseDelayElapsed();

private:
    void checkPStateControl();
    void connectWindowActions();
    void connectTableController();
    void connectCommandline();
    bool acceptsLoadedConfiguration();
    bool loadConfiguration(const QString& name);
    bool applyConfiguration(QString& failure);
    void selectFixedPowerScheme();
    void warnFixedSchemeNotSelected();
    void forgetSchemeThatNeverLeft();
    void applyRunLock();
    void restoreSchemeLeftByEndedInstance();
    // Puts back the scheme saved at start-up, once; false when that failed.
    bool restoreSavedScheme();
    bool consolidationFailed() const;
    // The command line asked for a run and for the program to close when it is done.
    bool isUnattendedRun() const;
    static void relayout(QWidget* from);
    QSize roomOnScreen() const;

    SystemAccessor* m_systemAccessor;
    PowerSchemeManager* m_powerSchemeManager;
    PStateTableController* m_tableController;
    CommandlineController* m_commandlineController;
    std::unique_ptr<Ui::AppView> m_ui;
    QString m_configFileName;
    // A copy of the scheme that was active when the window was built; null when none.
    std::unique_ptr<PowerScheme> m_savedScheme;
    // The saved scheme's record beside the power state, for a start after a kill.
    PreviousPowerScheme m_previousScheme;
    bool m_closePending;
    bool m_fitted = false;
    // The one-second pause before the window closes runs on this timer, so the event loop
    // keeps serving the threads' messages meanwhile.
    QTimer m_closeDelay;
    bool m_closeDelayDone;
    bool m_commandlineRun;
    // A power-scheme file (the store, the record of the scheme to put back) could not be
    // written; an unattended run then ends with exit code 1.
    bool m_schemeFileFailed = false;
    int m_exitCode;
};

#endif
