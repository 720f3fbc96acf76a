/*
 * Defines the product's constants and builds its title and version texts. productVersionString
 * finds the running module's path and hands it to moduleVersionString, which formats what
 * readProductVersion takes from the version resource. Failures along the way are not reported:
 * they end as zero parts.
 */
#include "app/Product.h"

#include "platform/win32/Win32.h"

#include <sstream>

const std::string productName = "XVR Vantrel";
const std::string productId = "XVR_Vantrel";
const std::string productVersion = "3.4";
const std::string productYears = "2008-2013";
const std::string helpFileName = "Vantrel.chm";

namespace {

const char* const CONFIDENTIALITY_BANNER = " XVR Confidential - Advance Information";
const DWORD MODULE_PATH_LENGTH = 260;
const char* const ROOT_BLOCK = "\\";

struct VersionParts
{
    WORD part[4] = {0, 0, 0, 0};
};

VersionParts readProductVersion(const char* path)
{
    VersionParts version;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0)
        return version;
    // GPTR gives fixed, zeroed memory, so the handle can be used directly as the buffer's pointer.
    HGLOBAL block = GlobalAlloc(GPTR, size);
    if (!block)
        return version;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // Only a block that was really read and holds a whole record counts; anything else leaves
    // the parts at 0 instead of reading whatever the block holds.
    if (GetFileVersionInfoA(path, handle, size, block)
        && VerQueryValueA(block, ROOT_BLOCK, reinterpret_cast<LPVOID*>(&info), &length) && info
        && length >= sizeof(VS_FIXEDFILEINFO)) {
        // Each DWORD packs two parts, high word first: 0x00030004 gives 3 and 4.
        version.part[0] = HIWORD(info->dwProductVersionMS);
        version.part[1] = LOWORD(info->dwProductVersionMS);
        version.part[2] = HIWORD(info->dwProductVersionLS);
        version.part[3] = LOWORD(info->dwProductVersionLS);
    }
    // info points into this block, so the parts must be copied out before it is freed.
    GlobalFree(block);
    return version;
}

} // namespace

std::string windowTitleWithBanner(const std::string& name, const std::string& version)
{
    std::string title = name;
    if (!version.empty())
        title += " " + version;
    // The banner starts with its own blank, so no separator is added here.
    return title + CONFIDENTIALITY_BANNER;
}

std::string moduleVersionString(const char* path)
{
    const VersionParts version = readProductVersion(path);
    std::ostringstream text;
    text << version.part[0] << '.' << version.part[1] << '.' << version.part[2] << '.'
         << version.part[3];
    return text.str();
}

std::string productVersionString()
{
    char path[MODULE_PATH_LENGTH] = {};
    // A null module handle means the running executable; a path that does not fit returns the
    // buffer size, which the >= test below catches.
    const DWORD length = GetModuleFileNameA(NULL, path, MODULE_PATH_LENGTH);
    // A truncated path names another file; ask for none then.
    if (length == 0 || length >= MODULE_PATH_LENGTH)
        path[0] = '\0';
    return moduleVersionString(path);
}
