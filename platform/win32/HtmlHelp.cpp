/*
 * Keeps an in-memory table of class-root default values and answers registry reads from it,
 * expands environment variables in text and starts the help viewer. setClassesRootValue fills the
 * table; RegOpenKeyExA then gives out a key for a sub key that is present, RegQueryValueExA reads
 * its value, and RegCloseKey frees it. One mutex guards the table, the open count and the last
 * help file.
 */
#include "platform/win32/HtmlHelp.h"

#include "platform/win32/Win32Exports.h"

#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

struct RegistryValue
{
    DWORD type;
    std::string data;
};

struct Registry
{
    std::mutex lock;
    std::map<std::string, RegistryValue> classesRoot; // sub key -> default value
    int opens = 0;
    std::string lastHelpFile;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

// An open key is a heap copy of its path.
struct OpenKey
{
    std::string path;
};

// The address of a static serves as the handle: never null, and the same on every call.
HWND desktopWindow()
{
    static int desktop;
    return &desktop;
}

HWND WINAPI HtmlHelpA(HWND, LPCSTR file, UINT command, DWORD_PTR)
{
    const char* viewer = std::getenv("VANTREL_HELP_VIEWER");
    if (!file || command != HH_DISPLAY_TOC || !viewer || !*viewer)
        return nullptr;
    if (!QFileInfo::exists(QString::fromLocal8Bit(file)))
        return nullptr;
    {
        std::lock_guard<std::mutex> guard(registry().lock);
        // Recorded before the start, so the name is kept even when the viewer fails to start.
        registry().lastHelpFile = file;
    }
    if (!QProcess::startDetached(QString::fromLocal8Bit(viewer), {QString::fromLocal8Bit(file)}))
        return nullptr;
    static int viewerWindow;
    return &viewerWindow;
}

// The control exports its entry point by ordinal only.
win32::ExportRegistration htmlHelp("hhctrl.ocx", "#14", reinterpret_cast<FARPROC>(&HtmlHelpA));

} // namespace

LONG WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result)
{
    if (!result || !subKey || key != HKEY_CLASSES_ROOT)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> guard(registry().lock);
    // Counted before the search, so opening a missing key counts too; a call refused for its
    // parameters does not.
    ++registry().opens;
    if (!registry().classesRoot.count(subKey))
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    *result = reinterpret_cast<HKEY>(new OpenKey{subKey});
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                             LPDWORD dataSize)
{
    if (!key || key == HKEY_CLASSES_ROOT || (valueName && *valueName))
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    std::lock_guard<std::mutex> guard(registry().lock);
    // An open key holds only its path, so each query sees the table as it is now: a value cleared
    // since the open is not found.
    auto found = registry().classesRoot.find(reinterpret_cast<OpenKey*>(key)->path);
    if (found == registry().classesRoot.end())
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    const RegistryValue& value = found->second;
    // The size includes the closing NUL: "abc" needs 4 bytes. A buffer of 3 gets ERROR_MORE_DATA
    // with 4 in dataSize, and null data just asks for the size.
    DWORD size = static_cast<DWORD>(value.data.size() + 1);
    if (type)
        *type = value.type;
    if (!dataSize)
        return data ? static_cast<LONG>(ERROR_INVALID_PARAMETER) : static_cast<LONG>(ERROR_SUCCESS);
    if (data && *dataSize < size) {
        *dataSize = size;
        return static_cast<LONG>(234); // ERROR_MORE_DATA
    }
    if (data)
        std::memcpy(data, value.data.c_str(), size);
    *dataSize = size;
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG WINAPI RegCloseKey(HKEY key)
{
    if (!key || key == HKEY_CLASSES_ROOT)
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    // The key owns its OpenKey, so it must be closed exactly once and not used afterwards.
    delete reinterpret_cast<OpenKey*>(key);
    return static_cast<LONG>(ERROR_SUCCESS);
}

DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size)
{
    if (!source)
        return 0;
    std::string result;
    for (const char* p = source; *p;) {
        const char* end = *p == '%' ? std::strchr(p + 1, '%') : nullptr;
        if (end) {
            std::string name(p + 1, end);
            const char* value = std::getenv(name.c_str());
            if (value) {
                result += value;
                p = end + 1;
                continue;
            }
        }
        // An unset name stays as written. Only its first % is copied here, so its closing % may
        // open the next name: with A unset and B=x, "%A%B%" gives "%Ax".
        result += *p++;
    }
    // Counts the NUL; a destination that is too small stays untouched, and the caller learns the
    // size from the result.
    DWORD needed = static_cast<DWORD>(result.size() + 1);
    if (destination && size >= needed)
        std::memcpy(destination, result.c_str(), needed);
    return needed;
}

HWND WINAPI GetDesktopWindow()
{
    return desktopWindow();
}

namespace win32 {

void setClassesRootValue(const std::string& subKey, DWORD type, const std::string& value)
{
    std::lock_guard<std::mutex> guard(registry().lock);
    registry().classesRoot[subKey] = RegistryValue{type, value};
}

// Keys still open survive this, but their queries find nothing; the last help file is kept.
void clearClassesRoot()
{
    std::lock_guard<std::mutex> guard(registry().lock);
    registry().classesRoot.clear();
    registry().opens = 0;
}

int registryOpenCount()
{
    std::lock_guard<std::mutex> guard(registry().lock);
    return registry().opens;
}

std::string lastHelpFileShown()
{
    std::lock_guard<std::mutex> guard(registry().lock);
    return registry().lastHelpFile;
}

} // namespace win32
