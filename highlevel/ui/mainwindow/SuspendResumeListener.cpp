#include "highlevel/ui/mainwindow/SuspendResumeListener.h"

#include "platform/win32/PowerBroadcast.h"

#include <QCoreApplication>

SuspendResumeListener* SuspendResumeListener::s_instance = nullptr;

SuspendResumeListener* SuspendResumeListener::instance(QObject* parent)
{
    if (!s_instance)
        s_instance = new SuspendResumeListener(parent);
    return s_instance;
}

// Qt keeps a list of native filters and hands each message to the next one when a filter
// returns false, which is how the filter installed before this one still sees everything.
SuspendResumeListener::SuspendResumeListener(QObject* parent)
    : QObject(parent), m_suspended(false)
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

// No notice may reach a listener that is gone: the filter goes with it.
SuspendResumeListener::~SuspendResumeListener()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (s_instance == this)
        s_instance = nullptr;
}

bool SuspendResumeListener::nativeEventFilter(const QByteArray& eventType, void* message, long* result)
{
    if (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG")
        return false;
    return powerEventFilter(message, result);
}

bool SuspendResumeListener::powerEventFilter(void* message, long*)
{
    const MSG* msg = static_cast<const MSG*>(message);
    if (!msg || msg->message != WM_POWERBROADCAST)
        return false;
    if (msg->wParam == PBT_APMSUSPEND) {
        if (!m_suspended) {
            m_suspended = true;
            emit suspend();
        }
    } else if (msg->wParam == PBT_APMRESUMEAUTOMATIC || msg->wParam == PBT_APMRESUMESUSPEND
               || msg->wParam == PBT_APMRESUMECRITICAL) {
        if (m_suspended) {
            m_suspended = false;
            emit resume();
        }
    }
    return false;
}
