// The version resource: every module of the build carries the build's version.

#include "platform/win32/Win32.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>

#ifndef VANTREL_VERSION_MAJOR
// The guard tests the major number alone, so a build that defines it must define the other three
// too.
#define VANTREL_VERSION_MAJOR 0
#define VANTREL_VERSION_MINOR 0
#define VANTREL_VERSION_PATCH 0
#define VANTREL_VERSION_TWEAK 0
#endif

namespace {

constexpr char BLOCK_MAGIC[8] = {'V', 'N', 'T', 'R', 'L', 'V', 'E', 'R'};
constexpr DWORD STRUCT_VERSION = 0x00010000;
constexpr DWORD FILE_FLAGS_MASK = 0x3F;
constexpr DWORD OS_NT_WINDOWS32 = 0x00040004;
constexpr DWORD FILE_TYPE_APP = 1;
// Stored little-endian, so the language word comes first in memory; a caller printing both words
// in turn gets the 040904B0 that VerQueryValueA expects in string paths.
constexpr DWORD TRANSLATION = 0x04B00409; // language 0409, code page 04B0
constexpr int STRING_COUNT = 8;
constexpr int STRING_SIZE = 64;

// Two levels, so that the argument is expanded before it is quoted; one level would give the text
// VANTREL_VERSION_MAJOR instead of its number.
#define VANTREL_STR2(x) #x
#define VANTREL_STR(x) VANTREL_STR2(x)
#define VANTREL_VERSION_TEXT                                                                 \
    VANTREL_STR(VANTREL_VERSION_MAJOR) "." VANTREL_STR(VANTREL_VERSION_MINOR) "."            \
        VANTREL_STR(VANTREL_VERSION_PATCH) "." VANTREL_STR(VANTREL_VERSION_TWEAK)

// Name, then value. A row's index is also its slot in VersionBlock::strings, and a value longer
// than 63 characters is cut.
const char* const STRINGS[STRING_COUNT][2] = {
    {"CompanyName", "XVR"},
    {"FileDescription", "XVR Vantrel"},
    {"FileVersion", VANTREL_VERSION_TEXT},
    {"InternalName", "Vantrel"},
    {"LegalCopyright", "XVR"},
    {"OriginalFilename", "Vantrel.exe"},
    {"ProductName", "XVR Vantrel"},
    {"ProductVersion", VANTREL_VERSION_TEXT},
};

// Holds no pointers, so a plain byte copy into the caller's buffer is complete and VerQueryValueA
// can point into it.
struct VersionBlock
{
    char magic[8];
    VS_FIXEDFILEINFO fixed;
    DWORD translation;
    char strings[STRING_COUNT][STRING_SIZE];
};

VersionBlock buildBlock()
{
    VersionBlock b;
    // Also terminates the strings: strncpy below writes at most 63 of the 64 bytes, and the last
    // stays zero.
    std::memset(&b, 0, sizeof(b));
    std::memcpy(b.magic, BLOCK_MAGIC, sizeof(BLOCK_MAGIC));
    b.fixed.dwSignature = VS_FFI_SIGNATURE;
    b.fixed.dwStrucVersion = STRUCT_VERSION;
    b.fixed.dwFileVersionMS = (DWORD(VANTREL_VERSION_MAJOR) << 16) | DWORD(VANTREL_VERSION_MINOR);
    b.fixed.dwFileVersionLS = (DWORD(VANTREL_VERSION_PATCH) << 16) | DWORD(VANTREL_VERSION_TWEAK);
    b.fixed.dwProductVersionMS = b.fixed.dwFileVersionMS;
    b.fixed.dwProductVersionLS = b.fixed.dwFileVersionLS;
    b.fixed.dwFileFlagsMask = FILE_FLAGS_MASK;
    b.fixed.dwFileOS = OS_NT_WINDOWS32;
    b.fixed.dwFileType = FILE_TYPE_APP;
    b.translation = TRANSLATION;
    for (int i = 0; i < STRING_COUNT; ++i)
        std::strncpy(b.strings[i], STRINGS[i][1], STRING_SIZE - 1);
    return b;
}

// Only checks that the path names a regular file; its contents are not read, so each such file
// reports the same version.
bool isModuleFile(LPCSTR fileName)
{
    struct stat st;
    return fileName && stat(fileName, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle)
{
    if (handle)
        *handle = 0;
    if (!isModuleFile(fileName)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    return DWORD(sizeof(VersionBlock));
}

BOOL WINAPI GetFileVersionInfoA(LPCSTR fileName, DWORD, DWORD length, LPVOID data)
{
    if (!isModuleFile(fileName)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!data || length < sizeof(VersionBlock)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    VersionBlock block = buildBlock();
    std::memcpy(data, &block, sizeof(block));
    return TRUE;
}

// The results point into blockData, so the caller must keep that block while using them.
BOOL WINAPI VerQueryValueA(LPCVOID blockData, LPCSTR subBlock, LPVOID* buffer, UINT* length)
{
    // Cleared first, so a failed query leaves length 0; buffer is written on success only.
    if (length)
        *length = 0;
    if (!blockData || !subBlock || !buffer)
        return FALSE;
    VersionBlock* block = static_cast<VersionBlock*>(const_cast<void*>(blockData));
    if (std::memcmp(block->magic, BLOCK_MAGIC, sizeof(BLOCK_MAGIC)) != 0)
        return FALSE;
    std::string path = subBlock;
    if (path == "\\" || path.empty()) {
        *buffer = &block->fixed;
        if (length)
            *length = UINT(sizeof(VS_FIXEDFILEINFO));
        return TRUE;
    }
    if (strcasecmp(path.c_str(), "\\VarFileInfo\\Translation") == 0) {
        *buffer = &block->translation;
        if (length)
            *length = UINT(sizeof(DWORD));
        return TRUE;
    }
    const std::string prefix = "\\StringFileInfo\\040904B0\\";
    // The strict size test sends a prefix with no name after it to the error below.
    if (path.size() > prefix.size() && strncasecmp(path.c_str(), prefix.c_str(), prefix.size()) == 0) {
        std::string name = path.substr(prefix.size());
        for (int i = 0; i < STRING_COUNT; ++i)
            if (strcasecmp(name.c_str(), STRINGS[i][0]) == 0) {
                *buffer = block->strings[i];
                // The terminator counts: "XVR" gives 4.
                if (length)
                    *length = UINT(std::strlen(block->strings[i]) + 1);
                return TRUE;
            }
    }
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
}
