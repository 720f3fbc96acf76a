#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_SUSPENDRESUMELISTENER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_SUSPENDRESUMELISTENER_H

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

// Turns the operating system's power broadcasts into suspend() and resume(), once per
// change: repeated notices of the same kind emit nothing. It watches the application's
// native messages on the GUI thread. One listener per process; destroying it removes its
// filter and clears the instance, so a later instance() makes a new one.
class SuspendResumeListener : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // The leading fields of the Windows message record, as the platform delivers it
    // with the event type "windows_generic_MSG".
    struct NativeMessage
    {
        void* hwnd;
        unsigned int message;
        uintptr_t wParam;
        intptr_t lParam;
    };

    static constexpr unsigned int WM_POWERBROADCAST = 0x218;
    static constexpr uintptr_t PBT_APMSUSPEND = 4;
    static constexpr uintptr_t PBT_APMRESUMECRITICAL = 6;
    static constexpr uintptr_t PBT_APMRESUMESUSPEND = 7;
    static constexpr uintptr_t PBT_APMRESUMEAUTOMATIC = 18;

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
