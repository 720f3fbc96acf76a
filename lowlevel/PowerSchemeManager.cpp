/*
 * Picks the power scheme manager that suits the running Windows version and holds what the
 * variants share: the owned scheme list, the fixed scheme and the text of the last system error.
 * Activation itself is left to setActive.
 */
#include "lowlevel/PowerSchemeManager.h"

#include "lowlevel/PowerSchemeError.h"
#include "lowlevel/PowerSchemeManager_Vista.h"
#include "lowlevel/PowerSchemeManager_XP.h"
#include "platform/win32/Win32.h"

#include <cstring>

namespace {
// Five 4-byte fields plus a 128-character string. GetVersionExA needs this size in the structure
// before the call.
const DWORD osVersionInfoSize = 148;
const DWORD firstVistaMajorVersion = 6;
const DWORD formatMessageFlags = 0x1300; // from system, ignore inserts, allocate buffer
const DWORD languageUserDefault = 0x400;
}

PowerSchemeManager* PowerSchemeManager::create()
{
    OSVERSIONINFOA version;
    std::memset(&version, 0, sizeof version);
    version.dwOSVersionInfoSize = osVersionInfoSize;
    // Without the version the form is unknown; guessing one would call functions the
    // system may lack.
    if (!GetVersionExA(&version))
        throw PowerSchemeError("Could not get Windows version: " + systemErrorText());
    // Major version 5 gets the XP form, 6 and above the Vista form.
    if (version.dwMajorVersion < firstVistaMajorVersion)
        return new PowerSchemeManager_XP();
    return new PowerSchemeManager_Vista();
}

PowerSchemeManager::~PowerSchemeManager()
{
    clearSchemes();
}

const PowerSchemeManager::Schemes& PowerSchemeManager::schemes() const
{
    return m_schemes;
}

const PowerScheme* PowerSchemeManager::fixedScheme() const
{
    return m_fixedScheme;
}

bool PowerSchemeManager::activateFixedScheme()
{
    // Without a fixed scheme there is nothing to activate, which counts as failure.
    if (!m_fixedScheme)
        return false;
    return setActive(*m_fixedScheme);
}

void PowerSchemeManager::clearSchemes()
{
    for (PowerScheme* scheme : m_schemes)
        delete scheme;
    m_schemes.clear();
    // Reset along with the list, so that it can't be left pointing at a deleted scheme.
    m_fixedScheme = nullptr;
}

std::string PowerSchemeManager::systemErrorText()
{
    LPSTR buffer = nullptr;
    // With the allocate flag, the function stores a new buffer's address through this argument,
    // hence the cast of a pointer to a pointer. That buffer must be released with LocalFree.
    DWORD length = FormatMessageA(formatMessageFlags, nullptr, GetLastError(), languageUserDefault,
                                  reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text;
    if (length != 0 && buffer)
        text.assign(buffer, length);
    if (buffer)
        LocalFree(buffer);
    // Empty when the system has no text for the error.
    return text;
}
