#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_SUSPENDRESUMELISTENER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_SUSPENDRESUMELISTENER_H

#include <QAbstractNativeEventFilter>
#include <QObject>


// Turns the operating system's power broadcasts into suspend() and resume(), once per
// change: repeated notices of the same kind emit nothing. It watches the application's
// native messages on the GUI thread. One listener per process; destroying it removes its
// filter and clears the instance, so a later instance() makes a new one.
class SuspendResumeListener : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    static SuspendResumeListener* instance(QObject* parent);
    ~SuspendResumeListener() override;

    bool isSuspended() const { return m_suspended; }
    // The filter: looks at power broadcasts and lets every message through.
    bool powerEventFilter(void* message, long* result);
    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

signals:
    void suspend();
    void resume();

private:
    explicit SuspendResumeListener(QObject* parent);

    bool m_suspended;

    static SuspendResumeListener* s_instance;
};

#endif
