#ifndef VANTREL_APP_TERMINATIONSIGNALS_H
#define VANTREL_APP_TERMINATIONSIGNALS_H

#include <QObject>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP (a terminal's Ctrl+C, `timeout`, a service manager, a closed
// terminal) become the Qt signal terminationRequested(int), delivered by the event loop, so
// that the program closes as when the user closes its window: the run stops, its logs are
// merged, registers and power scheme are restored. A second one while the first is handled
// ends the process at once with 128 + its number. One instance at a time.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    // Puts the default handling back.
    ~TerminationSignals() override;

    // The number of the first signal received; 0 while none came.
    static int received();

signals:
    void terminationRequested(int signal);

private slots:
    void onReadable();

private:
    static void handle(int signal);

    QSocketNotifier* m_notifier;
};

#endif
