#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_RUNLOCK_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_RUNLOCK_H

#include <QObject>

// Whether test runs go: core runs, counted as the table controller starts and stops them,
// and NB runs on their own. While it is locked nothing replaces the tables, switches the
// driver's transition source or applies a configuration load. The table controller owns the
// one lock; the main window, the family windows and the columns ask it rather than keep
// counts of their own.
class RunLock : public QObject
{
    Q_OBJECT

public:
    explicit RunLock(QObject* parent = nullptr);

    bool isLocked() const { return m_runningCores > 0 || m_soloNBRuns > 0; }
    int runningCores() const { return m_runningCores; }
    int soloNBRuns() const { return m_soloNBRuns; }

public slots:
    // The counts never go below zero, so an unmatched stop cannot keep the lock on.
    void onCoresStarted(int count);
    void onCoresStopped(int count);
    void onSoloNBStarted();
    void onSoloNBStopped();

signals:
    // Emitted when isLocked() changes.
    void lockChanged(bool locked);

private:
    void update(int runningCores, int soloNBRuns);

    int m_runningCores = 0;
    int m_soloNBRuns = 0;
};

#endif
