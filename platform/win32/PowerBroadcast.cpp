/*
 * Builds a power broadcast message and runs it through the native event filters of the calling
 * thread's dispatcher before returning; the filters' answer is dropped, so true means only that a
 * dispatcher existed.
 */
#include "platform/win32/PowerBroadcast.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>

#include <ctime>

namespace win32 {

bool deliverPowerBroadcast(WPARAM event)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return false;
    MSG message{};
    message.message = WM_POWERBROADCAST;
    message.wParam = event;
    message.time = static_cast<DWORD>(std::time(nullptr));
    long result = 0;
    dispatcher->filterNativeEvent(QByteArrayLiteral("windows_generic_MSG"), &message, &result);
    return true;
}

} // namespace win32
