/*
 * Shows a help file through the HTML Help control, which is loaded at run time. The first request
 * looks for the control at its registered path, then under its plain file name, and keeps the
 * entry point in a file-wide record that later requests reuse.
 */
#include "lowlevel/HelpFile.h"

#include "platform/win32/HtmlHelp.h"

#include <vector>

namespace {
const char* const helpControlClassKey = "CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32";
const char* const helpControlFile = "hhctrl.ocx";
const WORD htmlHelpOrdinal = 14;

// The control is looked up once; a failed lookup is remembered so later calls fail at once.
struct HelpControl
{
    bool tried = false;
    PFNHtmlHelpA entry = nullptr;
};
HelpControl control;

std::string registeredControlPath()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, helpControlClassKey, 0, KEY_QUERY_VALUE, &key) != 0)
        return std::string();
    DWORD type = 0;
    DWORD size = 0;
    std::string path;
    // The first query passes no buffer and only learns the type and size, so a value that is not a
    // string is never fetched.
    if (RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size) == 0 && size > 0
        && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // Registry strings may be stored without a terminator; the extra zero byte ends the text
        // in that case.
        std::vector<char> value(size + 1, 0);
        if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(value.data()), &size) == 0)
            path = value.data();
    }
    RegCloseKey(key);
    if (type == REG_EXPAND_SZ && !path.empty()) {
        // Called without a buffer, this returns the length needed, or 0 on failure, in which case
        // the unexpanded path is kept.
        DWORD needed = ExpandEnvironmentStringsA(path.c_str(), nullptr, 0);
        std::vector<char> expanded(needed + 1, 0);
        if (needed && ExpandEnvironmentStringsA(path.c_str(), expanded.data(), needed) <= needed)
            path = expanded.data();
    }
    return path;
}

PFNHtmlHelpA loadHelpEntry()
{
    HMODULE library = nullptr;
    std::string registered = registeredControlPath();
    if (!registered.empty())
        library = LoadLibraryA(registered.c_str());
    if (!library)
        library = LoadLibraryA(helpControlFile);
    if (!library)
        return nullptr;
    // The entry point is fetched by ordinal, not by name. The library stays loaded because the
    // returned pointer leads into it.
    return reinterpret_cast<PFNHtmlHelpA>(GetProcAddress(library, MAKEINTRESOURCEA(htmlHelpOrdinal)));
}
}

bool showHelpFile(const std::string& path)
{
    if (!control.tried) {
        control.tried = true;
        control.entry = loadHelpEntry();
    }
    if (!control.entry)
        return false;
    // The desktop window acts as the owner, and a null window handle back from the control means
    // nothing was shown.
    return control.entry(GetDesktopWindow(), path.c_str(), HH_DISPLAY_TOC, 0) != nullptr;
}

void resetHelpFileViewerForTests()
{
    control = HelpControl();
}
