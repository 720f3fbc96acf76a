/*
 * Answers the power-scheme functions of both generations from the stored power policy. A call
 * loads its own PowerPolicyState and works on that copy, so it is the store that carries a change
 * from one call to the next; the two activating functions set the active index and save the whole
 * state back. The newer functions identify a scheme by GUID and return an error code, the older
 * ones use its position in the list and return TRUE or FALSE. Static registrations at the end make
 * them reachable by name through GetProcAddress.
 */
#include "platform/win32/PowrProf.h"

#include "platform/win32/PowerPolicyStore.h"
#include "platform/win32/Win32Exports.h"

#include <cstring>
#include <string>

using win32::PowerPolicyState;
using win32::PowerSchemeRecord;

namespace {

// Covers an unknown scheme, subgroup or setting, and an active-scheme query that has nothing to
// give.
const DWORD ERROR_FILE_NOT_FOUND_POWER = ERROR_FILE_NOT_FOUND;

// Returns a pointer into state.schemes, valid as long as the caller's state lives and its vector
// is unchanged. A null or unknown GUID gives nullptr; of duplicates the first wins.
const PowerSchemeRecord* findScheme(const PowerPolicyState& state, const GUID* guid)
{
    if (!guid)
        return nullptr;
    for (const PowerSchemeRecord& record : state.schemes)
        if (record.guid == *guid)
            return &record;
    return nullptr;
}

// Size query with a null buffer, as the Windows functions answer it.
DWORD copyOut(const void* data, DWORD size, UCHAR* buffer, DWORD* bufferSize)
{
    if (!bufferSize)
        return ERROR_INVALID_PARAMETER;
    if (!buffer) {
        *bufferSize = size;
        return ERROR_SUCCESS;
    }
    // Nothing is copied into a short buffer, but the needed size is reported: 36 bytes offered 20
    // sets *bufferSize to 36, and the caller can retry with that.
    if (*bufferSize < size) {
        *bufferSize = size;
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, data, size);
    *bufferSize = size;
    return ERROR_SUCCESS;
}

// The power functions return their error; the system also leaves it as the last error.
DWORD failWith(DWORD error)
{
    SetLastError(error);
    return error;
}

// Widens char by char, so the result has as many elements as text has bytes.
std::wstring wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

DWORD WINAPI PowerEnumerate(HKEY, const GUID* schemeGuid, const GUID* subGroupGuid,
                            POWER_DATA_ACCESSOR accessFlags, ULONG index, UCHAR* buffer,
                            DWORD* bufferSize)
{
    // Schemes are the one level enumerated here, so a scheme or subgroup GUID is refused along
    // with other access flags.
    if (schemeGuid || subGroupGuid || accessFlags != ACCESS_SCHEME || !bufferSize)
        return ERROR_INVALID_PARAMETER;
    PowerPolicyState state = win32::loadPowerPolicy();
    if (state.enumerationFails)
        return failWith(ERROR_ACCESS_DENIED);
    // Callers count index up from 0 and take this code as the end of the list; with three schemes,
    // index 3 gets it.
    if (index >= state.schemes.size())
        return ERROR_NO_MORE_ITEMS;
    // Answered here because copyOut would return ERROR_SUCCESS for a null buffer, whereas this
    // function reports ERROR_MORE_DATA with the size.
    if (!buffer) {
        *bufferSize = sizeof(GUID);
        return ERROR_MORE_DATA;
    }
    return copyOut(&state.schemes[index].guid, sizeof(GUID), buffer, bufferSize);
}

DWORD WINAPI PowerReadFriendlyName(HKEY, const GUID* schemeGuid, const GUID* subGroupGuid,
                                   const GUID* settingGuid, UCHAR* buffer, DWORD* bufferSize)
{
    PowerPolicyState state = win32::loadPowerPolicy();
    const PowerSchemeRecord* scheme = findScheme(state, schemeGuid);
    // Tested before the scheme, so a simulated read failure gives access denied even for an
    // unknown GUID.
    if (state.nameReadFails)
        return failWith(ERROR_ACCESS_DENIED);
    if (!scheme || subGroupGuid || settingGuid)
        return ERROR_FILE_NOT_FOUND_POWER;
    std::wstring name = wide(scheme->name);
    // The size is in bytes and counts the terminator: "Balanced" with a 4-byte wchar_t takes (8 +
    // 1) * 4 = 36.
    return copyOut(name.c_str(), static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR)), buffer,
                   bufferSize);
}

DWORD WINAPI PowerReadACValue(HKEY, const GUID* schemeGuid, const GUID* subGroupGuid,
                              const GUID* settingGuid, ULONG* type, UCHAR* buffer, DWORD* bufferSize)
{
    PowerPolicyState state = win32::loadPowerPolicy();
    const PowerSchemeRecord* scheme = findScheme(state, schemeGuid);
    if (!scheme || !scheme->hasProcessorValues || !subGroupGuid || !settingGuid
        || *subGroupGuid != GUID_PROCESSOR_SETTINGS_SUBGROUP)
        return ERROR_FILE_NOT_FOUND_POWER;
    // Each path below either sets value or returns, so copyOut gets an initialised number.
    DWORD value;
    if (*settingGuid == GUID_PROCESSOR_THROTTLE_MAXIMUM)
        value = scheme->maximum;
    else if (*settingGuid == GUID_PROCESSOR_THROTTLE_MINIMUM)
        value = scheme->minimum;
    else
        return ERROR_FILE_NOT_FOUND_POWER;
    if (type)
        *type = 4; // a 32-bit number
    return copyOut(&value, sizeof value, buffer, bufferSize);
}

DWORD WINAPI PowerSetActiveScheme(HKEY, const GUID* schemeGuid)
{
    PowerPolicyState state = win32::loadPowerPolicy();
    const PowerSchemeRecord* scheme = findScheme(state, schemeGuid);
    if (!scheme || state.activationFails)
        return ERROR_INVALID_PARAMETER;
    // findScheme's pointer lies inside state.schemes, so subtracting the start of the array gives
    // the index that the store keeps.
    state.active = static_cast<int>(scheme - state.schemes.data());
    // The activation counts once the store is written; a failed save is reported as access denied.
    return win32::savePowerPolicy(state) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

DWORD WINAPI PowerGetActiveScheme(HKEY, GUID** activePolicyGuid)
{
    PowerPolicyState state = win32::loadPowerPolicy();
    if (!activePolicyGuid || state.activeQueryFails || state.active < 0)
        return ERROR_FILE_NOT_FOUND_POWER;
    if (state.activeQueryGivesNull) {
        *activePolicyGuid = nullptr;
        return ERROR_SUCCESS;
    }
    // The GUID has to outlive the local state, so it is copied into a LocalAlloc block that the
    // caller then owns.
    GUID* guid = static_cast<GUID*>(LocalAlloc(0, sizeof(GUID)));
    if (!guid)
        return ERROR_NOT_ENOUGH_MEMORY;
    *guid = state.schemes[state.active].guid;
    *activePolicyGuid = guid;
    return ERROR_SUCCESS;
}

BOOLEAN WINAPI EnumPwrSchemes(PWRSCHEMESENUMPROC callback, LPARAM context)
{
    if (!callback)
        return FALSE;
    PowerPolicyState state = win32::loadPowerPolicy();
    if (state.enumerationFails) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Runs over the copy loaded above, so a callback that activates another scheme does not
    // disturb the loop. The strings live for one callback; a callback that wants to keep them must
    // copy them.
    for (std::size_t i = 0; i < state.schemes.size(); ++i) {
        std::wstring name = wide(state.schemes[i].name);
        wchar_t description[] = L"";
        if (!callback(static_cast<UINT>(i), static_cast<DWORD>((name.size() + 1) * sizeof(WCHAR)),
                      &name[0], sizeof(WCHAR), description, nullptr, context))
            break;
    }
    // A callback that stops early still counts as success, and so does an empty list.
    return TRUE;
}

BOOLEAN WINAPI ReadProcessorPwrScheme(UINT index, PMACHINE_PROCESSOR_POWER_POLICY policy)
{
    PowerPolicyState state = win32::loadPowerPolicy();
    if (!policy || index >= state.schemes.size() || !state.schemes[index].hasProcessorValues)
        return FALSE;
    const PowerSchemeRecord& scheme = state.schemes[index];
    // Clears the fields not set below, so the caller gets zeros there. With the usual 5 and 100
    // percent throttle becomes 3, with 100 and 100 it becomes 0; AC and DC get the same value, as
    // the store holds one pair.
    std::memset(policy, 0, sizeof *policy);
    // The older schemes know only "throttle or not": a fixed processor state means no throttling.
    BYTE throttle = scheme.minimum == scheme.maximum ? 0 : 3;
    policy->ProcessorPolicyAc.DynamicThrottle = throttle;
    policy->ProcessorPolicyDc.DynamicThrottle = throttle;
    return TRUE;
}

BOOLEAN WINAPI GetActivePwrScheme(UINT* index)
{
    PowerPolicyState state = win32::loadPowerPolicy();
    if (!index || state.activeQueryFails || state.active < 0)
        return FALSE;
    *index = static_cast<UINT>(state.active);
    return TRUE;
}

BOOLEAN WINAPI SetActivePwrScheme(UINT index, PGLOBAL_POWER_POLICY, PPOWER_POLICY)
{
    PowerPolicyState state = win32::loadPowerPolicy();
    if (index >= state.schemes.size() || state.activationFails)
        return FALSE;
    state.active = static_cast<int>(index);
    return win32::savePowerPolicy(state) ? TRUE : FALSE;
}

// Erases the signature so that differing functions fit one registration type. A caller must cast
// back to the matching PFN type before calling.
template <typename Function>
FARPROC exported(Function function)
{
    return reinterpret_cast<FARPROC>(function);
}

const char* const powrprof = "powrprof.dll";
// These objects register their exports when they are constructed during static initialisation. The
// name string is what GetProcAddress looks up, so it must match exactly.
win32::ExportRegistration enumerate(powrprof, "PowerEnumerate", exported(&PowerEnumerate));
win32::ExportRegistration friendlyName(powrprof, "PowerReadFriendlyName", exported(&PowerReadFriendlyName));
win32::ExportRegistration acValue(powrprof, "PowerReadACValue", exported(&PowerReadACValue));
win32::ExportRegistration setActive(powrprof, "PowerSetActiveScheme", exported(&PowerSetActiveScheme));
win32::ExportRegistration getActive(powrprof, "PowerGetActiveScheme", exported(&PowerGetActiveScheme));
win32::ExportRegistration enumXP(powrprof, "EnumPwrSchemes", exported(&EnumPwrSchemes));
win32::ExportRegistration readXP(powrprof, "ReadProcessorPwrScheme", exported(&ReadProcessorPwrScheme));
win32::ExportRegistration getActiveXP(powrprof, "GetActivePwrScheme", exported(&GetActivePwrScheme));
win32::ExportRegistration setActiveXP(powrprof, "SetActivePwrScheme", exported(&SetActivePwrScheme));

} // namespace
