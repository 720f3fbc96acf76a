/*
 * Lists the system's power schemes by GUID, finds one whose processor limits are equal, and reads
 * or changes the active one. Construction looks up the PowrProf.dll functions once for the whole
 * process, then fills the list through refresh. The other methods call through that shared table,
 * so it must be loaded before them. The pointers handed out by activeScheme belong to the list of
 * the last refresh.
 */
#include "lowlevel/PowerSchemeManager_Vista.h"

#include "lowlevel/PowerSchemeError.h"
#include "lowlevel/PowerScheme_Vista.h"
#include "platform/win32/PowrProf.h"

#include <vector>

namespace {
// Loaded by the first construction and kept until the process ends.
struct VistaFunctions
{
    bool loaded = false;
    PFNPowerReadFriendlyName readFriendlyName = nullptr;
    PFNPowerEnumerate enumerate = nullptr;
    PFNPowerReadACValue readACValue = nullptr;
    PFNPowerSetActiveScheme setActiveScheme = nullptr;
    PFNPowerGetActiveScheme getActiveScheme = nullptr;
};
VistaFunctions functions;

}

PowerSchemeManager_Vista::PowerSchemeManager_Vista()
{
    loadFunctions();
    refresh();
}

PowerSchemeManager_Vista::~PowerSchemeManager_Vista() {}

void PowerSchemeManager_Vista::resetForTests()
{
    // A manager built earlier must not be used until another construction has filled the table
    // again, since its calls go through these pointers.
    functions = VistaFunctions();
}

void PowerSchemeManager_Vista::loadFunctions()
{
    if (functions.loaded)
        return;
    HMODULE module = LoadLibraryA("PowrProf.dll");
    if (!module)
        throw PowerSchemeError("Could not load PowrProf.dll");
    // Filled locally first because lookUp throws on a missing function: the shared table then
    // stays unloaded and the next construction tries again.
    VistaFunctions found;
    lookUp(module, "PowerReadFriendlyName", found.readFriendlyName);
    lookUp(module, "PowerEnumerate", found.enumerate);
    lookUp(module, "PowerReadACValue", found.readACValue);
    lookUp(module, "PowerSetActiveScheme", found.setActiveScheme);
    lookUp(module, "PowerGetActiveScheme", found.getActiveScheme);
    found.loaded = true;
    functions = found;
}

void PowerSchemeManager_Vista::refresh()
{
    clearSchemes();
    DWORD size = 0;
    // Without a buffer the call can only report the size of an entry, so ERROR_MORE_DATA is the
    // expected answer.
    if (functions.enumerate(nullptr, nullptr, nullptr, ACCESS_SCHEME, 0, nullptr, &size) != ERROR_MORE_DATA)
        throw PowerSchemeError("Could not get Power Schemes size: " + systemErrorText());
    if (size != sizeof(GUID))
        throw PowerSchemeError("Invalid Power Scheme size");

    for (ULONG index = 0;; ++index) {
        GUID guid;
        // The call also writes the used size back, so it is set anew for each index.
        DWORD guidSize = sizeof guid;
        if (functions.enumerate(nullptr, nullptr, nullptr, ACCESS_SCHEME, index,
                                reinterpret_cast<UCHAR*>(&guid), &guidSize) != ERROR_SUCCESS)
            break;
        PowerScheme_Vista* scheme = readScheme(guid);
        m_schemes.push_back(scheme);
        // The last qualifying scheme wins.
        if (keepsProcessorStateFixed(guid))
            m_fixedScheme = scheme;
    }
}

PowerScheme_Vista* PowerSchemeManager_Vista::readScheme(const GUID& guid)
{
    DWORD size = 0;
    if (functions.readFriendlyName(nullptr, &guid, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        throw PowerSchemeError("Could not read Power Scheme name: " + systemErrorText());
    // The extra zeros end the string even if the stored name has no terminator: with a two-byte
    // wchar_t, a size of 20 gives 22 bytes.
    std::vector<UCHAR> buffer(size + sizeof(wchar_t), 0);
    if (functions.readFriendlyName(nullptr, &guid, nullptr, nullptr, buffer.data(), &size) != ERROR_SUCCESS)
        throw PowerSchemeError("Could not read Power Scheme name: " + systemErrorText());
    return new PowerScheme_Vista(std::wstring(reinterpret_cast<const wchar_t*>(buffer.data())), guid);
}

// Compares the limits for mains power (AC). Minimum and maximum both at 100 count as fixed, 5 and
// 100 do not; a limit that cannot be read rules the scheme out.
bool PowerSchemeManager_Vista::keepsProcessorStateFixed(const GUID& guid)
{
    DWORD maximum = 0;
    DWORD minimum = 0;
    DWORD size = sizeof maximum;
    if (functions.readACValue(nullptr, &guid, &GUID_PROCESSOR_SETTINGS_SUBGROUP,
                              &GUID_PROCESSOR_THROTTLE_MAXIMUM, nullptr,
                              reinterpret_cast<UCHAR*>(&maximum), &size) != ERROR_SUCCESS)
        return false;
    size = sizeof minimum;
    if (functions.readACValue(nullptr, &guid, &GUID_PROCESSOR_SETTINGS_SUBGROUP,
                              &GUID_PROCESSOR_THROTTLE_MINIMUM, nullptr,
                              reinterpret_cast<UCHAR*>(&minimum), &size) != ERROR_SUCCESS)
        return false;
    return minimum == maximum;
}

const PowerScheme* PowerSchemeManager_Vista::activeScheme()
{
    GUID* active = nullptr;
    // A success that hands over no scheme is no answer.
    if (functions.getActiveScheme(nullptr, &active) != ERROR_SUCCESS || !active)
        return nullptr;
    // Stays null when the active scheme is not in the list, for example one added since the last
    // refresh. The loop breaks instead of returning because the GUID was allocated by the system
    // and has to be freed here.
    const PowerScheme* found = nullptr;
    for (const PowerScheme* scheme : m_schemes)
        if (static_cast<const PowerScheme_Vista*>(scheme)->guid() == *active) {
            found = scheme;
            break;
        }
    LocalFree(active);
    return found;
}

bool PowerSchemeManager_Vista::setActive(const PowerScheme& scheme)
{
    // A scheme of another type has no GUID to pass on and is refused.
    const PowerScheme_Vista* vista = dynamic_cast<const PowerScheme_Vista*>(&scheme);
    if (!vista)
        return false;
    return functions.setActiveScheme(nullptr, &vista->guid()) == ERROR_SUCCESS;
}
