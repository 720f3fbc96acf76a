/*
 * Supplies the types, constants and function-pointer types a caller needs to use the power
 * functions after looking them up at run time. With the newer set a caller enumerates scheme GUIDs
 * by index, then passes a GUID on to read a name or value or to activate the scheme. With the
 * older set the list index itself identifies the scheme, and names arrive through a callback.
 */
#ifndef PLATFORM_WIN32_POWRPROF_H
#define PLATFORM_WIN32_POWRPROF_H

// The power-scheme functions of PowrProf.dll, in both generations, declared by us. Programs
// reach them only through LoadLibraryA("PowrProf.dll") and GetProcAddress, as on Windows.
// On Linux they work on the layer's power-policy store (see PowerPolicyStore.h).

#include "platform/win32/Win32.h"

typedef void* HKEY;
typedef unsigned char UCHAR;
// One byte wide, unlike BOOL, which is an int; the function-pointer types below depend on the
// difference.
typedef UCHAR BOOLEAN;
// Its size follows the platform, 4 bytes on Linux and 2 on Windows, so compute byte counts with
// sizeof(WCHAR).
typedef wchar_t WCHAR;
typedef WCHAR* LPWSTR;
typedef LONG_PTR LPARAM;

// Win32.h defines this too; the two definitions must stay identical for the redefinition to be
// valid.
#define ERROR_MORE_DATA 234u
#define ACCESS_SCHEME 16u
typedef DWORD POWER_DATA_ACCESSOR;

// {54533251-82BE-4824-96C1-47B60B740D00}
const GUID GUID_PROCESSOR_SETTINGS_SUBGROUP = {
    0x54533251, 0x82BE, 0x4824, {0x96, 0xC1, 0x47, 0xB6, 0x0B, 0x74, 0x0D, 0x00}};
// {BC5038F7-23E0-4960-96DA-33ABAF5935EC}
const GUID GUID_PROCESSOR_THROTTLE_MAXIMUM = {
    0xBC5038F7, 0x23E0, 0x4960, {0x96, 0xDA, 0x33, 0xAB, 0xAF, 0x59, 0x35, 0xEC}};
// {893DEE8E-2BEF-41E0-89C6-B55D0929964C}
const GUID GUID_PROCESSOR_THROTTLE_MINIMUM = {
    0x893DEE8E, 0x2BEF, 0x41E0, {0x89, 0xC6, 0xB5, 0x5D, 0x09, 0x29, 0x96, 0x4C}};

// ---- from Windows Vista on: schemes by GUID -------------------------------------------------
typedef DWORD(WINAPI* PFNPowerEnumerate)(HKEY rootPowerKey, const GUID* schemeGuid,
                                         const GUID* subGroupGuid, POWER_DATA_ACCESSOR accessFlags,
                                         ULONG index, UCHAR* buffer, DWORD* bufferSize);
// bufferSize is in bytes, not characters: capacity on entry, needed or written size on return.
typedef DWORD(WINAPI* PFNPowerReadFriendlyName)(HKEY rootPowerKey, const GUID* schemeGuid,
                                                const GUID* subGroupGuid, const GUID* settingGuid,
                                                UCHAR* buffer, DWORD* bufferSize);
// The value is a DWORD, so buffer needs 4 bytes; type may be null.
typedef DWORD(WINAPI* PFNPowerReadACValue)(HKEY rootPowerKey, const GUID* schemeGuid,
                                           const GUID* subGroupGuid, const GUID* settingGuid,
                                           ULONG* type, UCHAR* buffer, DWORD* bufferSize);
typedef DWORD(WINAPI* PFNPowerSetActiveScheme)(HKEY rootPowerKey, const GUID* schemeGuid);
// The GUID is allocated by the system and released with LocalFree.
typedef DWORD(WINAPI* PFNPowerGetActiveScheme)(HKEY rootPowerKey, GUID** activePolicyGuid);

// ---- before Windows Vista: schemes by index --------------------------------------------------
struct PROCESSOR_POWER_POLICY
{
    // Spare pads DynamicThrottle to four bytes, so Reserved starts at offset 8 and the structure
    // takes 40.
    DWORD Revision;
    BYTE DynamicThrottle; // 0: no throttling
    BYTE Spare[3];
    DWORD Reserved[8];
};

struct MACHINE_PROCESSOR_POWER_POLICY
{
    ULONG Revision;
    PROCESSOR_POWER_POLICY ProcessorPolicyAc;
    PROCESSOR_POWER_POLICY ProcessorPolicyDc;
};
typedef MACHINE_PROCESSOR_POWER_POLICY* PMACHINE_PROCESSOR_POWER_POLICY;

// Left incomplete because they are passed by pointer alone; EnumPwrSchemes hands its callback a
// null policy.
struct POWER_POLICY;
struct GLOBAL_POWER_POLICY;
typedef POWER_POLICY* PPOWER_POLICY;
typedef GLOBAL_POWER_POLICY* PGLOBAL_POWER_POLICY;

// Returning FALSE ends the enumeration. Both sizes are bytes including the terminator, so an empty
// description has sizeof(WCHAR).
typedef BOOLEAN(CALLBACK* PWRSCHEMESENUMPROC)(UINT index, DWORD nameSize, LPWSTR name,
                                              DWORD descriptionSize, LPWSTR description,
                                              PPOWER_POLICY policy, LPARAM context);
typedef BOOLEAN(WINAPI* PFNEnumPwrSchemes)(PWRSCHEMESENUMPROC callback, LPARAM context);
typedef BOOLEAN(WINAPI* PFNReadProcessorPwrScheme)(UINT index, PMACHINE_PROCESSOR_POWER_POLICY policy);
typedef BOOLEAN(WINAPI* PFNGetActivePwrScheme)(UINT* index);
typedef BOOLEAN(WINAPI* PFNSetActivePwrScheme)(UINT index, PGLOBAL_POWER_POLICY globalPolicy,
                                               PPOWER_POLICY policy);

#endif
