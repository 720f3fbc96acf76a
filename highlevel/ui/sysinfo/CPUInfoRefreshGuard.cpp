/*
 * Writes the error line for a failed refresh, with the exception text converted from the local
 * 8-bit encoding, or without any text when what is null.
 */
#include "highlevel/ui/sysinfo/CPUInfoRefreshGuard.h"

#include "app/LogStream.h"

#include <QString>

void CPUInfoRefreshGuard::logFault(const char* what)
{
    if (!m_faultLogged) {
        if (what)
            logError << L"CPU information refresh failed: "
                     << QString::fromLocal8Bit(what).toStdWString() << std::flush;
        else
            logError << L"CPU information refresh failed" << std::flush;
    }
    m_faultLogged = true;
}
