#ifndef PLATFORM_WIN32_HTMLHELP_H
#define PLATFORM_WIN32_HTMLHELP_H

// The help viewer's entry point, the registry reads that find its control, and the desktop
// window, declared by us. On Linux the control "hhctrl.ocx" exists when the environment variable
// VANTREL_HELP_VIEWER names a program; the viewer then starts that program with the help file.

#include "platform/win32/Win32.h"

#include <string>

typedef void* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
#define KEY_QUERY_VALUE 0x0001u
#define KEY_READ 0x20019u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u

#define HH_DISPLAY_TOC 0x0001u
#define MAKEINTRESOURCEA(i) ((LPCSTR)((ULONG_PTR)((WORD)(i))))

typedef HWND(WINAPI* PFNHtmlHelpA)(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);

LONG WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result);
LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                             LPBYTE data, LPDWORD dataSize);
LONG WINAPI RegCloseKey(HKEY key);
DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size);
HWND WINAPI GetDesktopWindow();

namespace win32 {
// The registry's string values under HKEY_CLASSES_ROOT (tests set and count them).
void setClassesRootValue(const std::string& subKey, DWORD type, const std::string& value);
void clearClassesRoot();
int registryOpenCount();
// The last file the help viewer was asked to show.
std::string lastHelpFileShown();
} // namespace win32

#endif
