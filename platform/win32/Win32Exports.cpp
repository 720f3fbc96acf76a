// Modules and run-time lookup: LoadLibraryA, GetModuleHandleA, GetProcAddress, FreeLibrary,
// GetModuleFileNameA.

#include "platform/win32/Win32Exports.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <unistd.h>

namespace win32 {

namespace {

// The program's own handle, returned for a null module name. It is not in the registry, so
// GetProcAddress does not find it.
constexpr uintptr_t PROGRAM_MODULE = 0x400000;
constexpr uintptr_t FIRST_MODULE = 0x10000000;
constexpr uintptr_t MODULE_STEP = 0x10000;
// A procedure name whose pointer value is no larger than this is an ordinal and not a string.
constexpr uintptr_t MAX_ORDINAL = 0xFFFF;

struct Module
{
    // Zero means that no handle has been given out yet; registerExport assigns one with the first
    // export.
    uintptr_t handle = 0;
    std::map<std::string, FARPROC> exports; // lower-case names
};

struct Registry
{
    // Guards both the map and the next handle value.
    std::mutex lock;
    std::map<std::string, Module> modules; // normalized name
    // Only grows. A module that is removed and registered again gets a new handle, and the old one
    // stays invalid.
    uintptr_t next = FIRST_MODULE;
};

// Created on first use, because static registration objects in other source files may run before
// this file's own statics. It is never deleted, so it can still be used while the program shuts
// down.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

std::string lower(std::string s)
{
    // The unsigned parameter matters: std::tolower is undefined for negative values, which plain
    // char can yield for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// "C:\\Windows\\System32\\PowrProf.dll" -> "powrprof.dll"; "kernel32" -> "kernel32.dll"
std::string normalize(const std::string& name)
{
    std::string base = name;
    size_t slash = base.find_last_of("\\/");
    if (slash != std::string::npos)
        base = base.substr(slash + 1);
    base = lower(base);
    // A dot anywhere in the base name counts as an extension, so nothing is added to such a name.
    if (base.find('.') == std::string::npos)
        base += ".dll";
    return base;
}

// The caller must hold the registry lock, and may use the result only while holding it, since
// unregisterModule can erase the entry.
Module* findModule(Registry& r, uintptr_t handle)
{
    for (auto& m : r.modules)
        if (m.second.handle == handle)
            return &m.second;
    return nullptr;
}

} // namespace

void registerExport(const std::string& module, const std::string& name, FARPROC function)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Creates the module if this is its first export. Registering the same name again replaces the
    // function.
    Module& m = r.modules[normalize(module)];
    if (m.handle == 0) {
        m.handle = r.next;
        r.next += MODULE_STEP;
    }
    m.exports[lower(name)] = function;
}

// Later lookups by name or by an old handle fail, but function pointers already obtained keep
// working. An unknown module is ignored.
void unregisterModule(const std::string& module)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.modules.erase(normalize(module));
}

bool hasModule(const std::string& module)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.modules.count(normalize(module)) != 0;
}

ExportRegistration::ExportRegistration(const char* module, const char* name, FARPROC function)
{
    registerExport(module, name, function);
}

static ExportRegistration firmwareTable("kernel32.dll", "GetSystemFirmwareTable",
                                        reinterpret_cast<FARPROC>(&GetSystemFirmwareTable));
static ExportRegistration wow64("kernel32.dll", "IsWow64Process", reinterpret_cast<FARPROC>(&IsWow64Process));

} // namespace win32

HMODULE WINAPI LoadLibraryA(LPCSTR fileName)
{
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    win32::Registry& r = win32::registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // The directory is dropped, so any path with the right base name finds the module. Loading
    // twice gives the same handle.
    auto it = r.modules.find(win32::normalize(fileName));
    if (it == r.modules.end()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(it->second.handle);
}

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName)
{
    // For a named module, being registered is the same as being loaded, so both functions share
    // one lookup.
    if (!moduleName)
        return reinterpret_cast<HMODULE>(win32::PROGRAM_MODULE);
    return LoadLibraryA(moduleName);
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName)
{
    if (!procName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    uintptr_t raw = reinterpret_cast<uintptr_t>(procName);
    // The pointer value is tested before it is read as text. Ordinal 12 becomes the key "#12",
    // which matches an export registered under that name; ordinal 0 was refused above as a null
    // name.
    std::string name = raw <= win32::MAX_ORDINAL ? "#" + std::to_string(raw) : win32::lower(procName);
    win32::Registry& r = win32::registry();
    std::lock_guard<std::mutex> guard(r.lock);
    win32::Module* m = win32::findModule(r, reinterpret_cast<uintptr_t>(module));
    if (!m) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto it = m->exports.find(name);
    if (it == m->exports.end()) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return it->second;
}

BOOL WINAPI FreeLibrary(HMODULE module)
{
    (void)module;
    // Modules have no load count, so the handle stays usable after this call.
    return TRUE;
}

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    if (module && module != reinterpret_cast<HMODULE>(win32::PROGRAM_MODULE)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    char path[4096];
    // readlink writes no terminator, so the copies below go by the returned length.
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // Must come before the size comparison, where size - 1 would wrap around for 0.
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Equal is too small as well, because the terminator needs a place. A path of 10 characters
    // with size 10 gives 9 characters and a terminator, and returns 10; with size 11 it fits.
    if (DWORD(length) >= size) {
        // Too small: the path is cut and terminated, as Windows does.
        std::memcpy(fileName, path, size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path, size_t(length));
    fileName[length] = '\0';
    SetLastError(ERROR_SUCCESS);
    return DWORD(length);
}
