#ifndef VANTREL_APP_TERMINATIONSIGNALS_H
#define VANTREL_APP_TERMINATIONSIGNALS_H

#include <QObject>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP (a terminal's Ctrl+C, `timeout`, a service manager, a closed
// terminal) become the Qt signal terminationRequested(int), delivered by the event loop, so
// that the program closes as when the user closes its window: the run stops, its logs are
// merged, registers and power scheme are restored. One that comes within a second of the first
// is the same request (a relay such as `timeout` signals the process and then its group) and
// changes nothing; a later one insists, and ends the process at once with 128 + its number.
// One instance at a time.
//
// The signals are caught from catchSignals() on, start-up included: one that comes before the event
// loop runs is kept, and delivered once it runs; a wait outside the event loop polls
// wakeDescriptor() beside its own and ends when received() is set.
//
// For tests: with VANTREL_TEST_HOLD_CLOSE=1 the close that the first signal starts is held
// (after "Close held until a second termination signal" on standard error) until a signal that
// insists ends the process, however quickly the close would have finished.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    // Needs the application object, for the notifier; catches the signals if catchSignals() has not.
    explicit TerminationSignals(QObject* parent = nullptr);
    // Puts the default handling back.
    ~TerminationSignals() override;

    // Catches the signals from now on, before any object exists. Idempotent.
    static void catchSignals();
    // The number of the first signal received; 0 while none came.
    static int received();
    // Readable from the first signal on, for every thread that polls it: nothing reads it,
    // and the event loop takes its own wake-up elsewhere. -1 while the signals are not caught.
    static int wakeDescriptor();
    // Forgets the signal received, so that the next one is a first one again. Only tests call
    // it, while no signal is being handled.
    static void resetForTests();

signals:
    void terminationRequested(int signal);

private slots:
    void onReadable();

private:
    static void handle(int signal);
    static void holdCloseForTest();

    QSocketNotifier* m_notifier;
};

#endif
