#ifndef PLATFORM_WIN32_WIN32_H
#define PLATFORM_WIN32_WIN32_H

// The subset of the Windows API that Vantrel calls, declared by us. On Linux these functions
// are implemented over the simulated machine (platform/sim); a Windows build would include the
// system's own headers here instead. Types, constants and macros follow the Windows names so
// that the _win classes read exactly as they would on Windows.

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK

typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef uint32_t DWORD;
typedef DWORD* LPDWORD;
typedef DWORD* PDWORD;
typedef int BOOL;
typedef BOOL* PBOOL;
typedef uint8_t BYTE;
typedef BYTE* LPBYTE;
typedef uint16_t WORD;
typedef char CHAR;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint64_t ULONGLONG;
typedef int64_t LONGLONG;
typedef unsigned int UINT;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef DWORD_PTR* PDWORD_PTR;
typedef size_t SIZE_T;
typedef void* LPVOID;
typedef void* PVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* HMODULE;
typedef HMODULE HINSTANCE;
typedef void* HLOCAL;
typedef void* HGLOBAL;
typedef void* HWND;
typedef void* HDEVINFO;
// As generic as a function pointer gets, so casts to and from it draw no warning.
typedef void (*FARPROC)();

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef const GUID* LPCGUID;

inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

struct SECURITY_ATTRIBUTES
{
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

struct OVERLAPPED
{
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
typedef OVERLAPPED* LPOVERLAPPED;

// ---- errors ------------------------------------------------------------------------------
#define ERROR_SUCCESS 0u
#define ERROR_INVALID_FUNCTION 1u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_GEN_FAILURE 31u
#define ERROR_NOT_SUPPORTED 50u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_MOD_NOT_FOUND 126u
#define ERROR_PROC_NOT_FOUND 127u
#define ERROR_ALREADY_EXISTS 183u
#define ERROR_ENVVAR_NOT_FOUND 203u
#define ERROR_MORE_DATA 234u
#define ERROR_NO_MORE_ITEMS 259u
#define ERROR_NOACCESS 998u
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812u
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813u
#define ERROR_INVALID_USER_BUFFER 1784u

DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD error);

// ---- handles, mutexes ----------------------------------------------------------------------
// A named mutex is shared between processes of the same user; the second creator gets a
// handle and ERROR_ALREADY_EXISTS. It is released when its last handle closes or its process
// ends.
HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
BOOL WINAPI ReleaseMutex(HANDLE mutex);
BOOL WINAPI CloseHandle(HANDLE handle);

// ---- device access -------------------------------------------------------------------------
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define FILE_ATTRIBUTE_NORMAL 0x80u

#define METHOD_BUFFERED 0u
#define FILE_ANY_ACCESS 0u
#define CTL_CODE(DeviceType, Function, Method, Access) \
    (((DWORD)(DeviceType) << 16) | ((DWORD)(Access) << 14) | ((DWORD)(Function) << 2) | (DWORD)(Method))

HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES attributes, DWORD creationDisposition,
                          DWORD flagsAndAttributes, HANDLE templateFile);
BOOL WINAPI DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inBufferSize,
                            LPVOID outBuffer, DWORD outBufferSize, LPDWORD bytesReturned,
                            LPOVERLAPPED overlapped);

// ---- device installation (SetupAPI) --------------------------------------------------------
#define DIGCF_DEFAULT 0x00000001u
#define DIGCF_PRESENT 0x00000002u
#define DIGCF_ALLCLASSES 0x00000004u
#define DIGCF_PROFILE 0x00000008u
#define DIGCF_DEVICEINTERFACE 0x00000010u
#define SPINT_ACTIVE 0x00000001u

struct SP_DEVINFO_DATA
{
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};
typedef SP_DEVINFO_DATA* PSP_DEVINFO_DATA;

struct SP_DEVICE_INTERFACE_DATA
{
    DWORD cbSize;
    GUID InterfaceClassGuid;
    DWORD Flags;
    ULONG_PTR Reserved;
};
typedef SP_DEVICE_INTERFACE_DATA* PSP_DEVICE_INTERFACE_DATA;

// Variable-length record: cbSize is the size of this structure (8 on 64-bit Windows), the
// path continues past DevicePath[0].
struct SP_DEVICE_INTERFACE_DETAIL_DATA_A
{
    DWORD cbSize;
    CHAR DevicePath[1];
};
typedef SP_DEVICE_INTERFACE_DETAIL_DATA_A* PSP_DEVICE_INTERFACE_DETAIL_DATA_A;
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == 8, "detail record size as on 64-bit Windows");

HDEVINFO WINAPI SetupDiGetClassDevsA(const GUID* classGuid, LPCSTR enumerator, HWND parent, DWORD flags);
BOOL WINAPI SetupDiEnumDeviceInterfaces(HDEVINFO deviceInfoSet, PSP_DEVINFO_DATA deviceInfoData,
                                        const GUID* interfaceClassGuid, DWORD memberIndex,
                                        PSP_DEVICE_INTERFACE_DATA deviceInterfaceData);
BOOL WINAPI SetupDiGetDeviceInterfaceDetailA(HDEVINFO deviceInfoSet,
                                             PSP_DEVICE_INTERFACE_DATA deviceInterfaceData,
                                             PSP_DEVICE_INTERFACE_DETAIL_DATA_A detailData,
                                             DWORD detailDataSize, LPDWORD requiredSize,
                                             PSP_DEVINFO_DATA deviceInfoData);
BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO deviceInfoSet);

// ---- threads, processes, affinity ------------------------------------------------------------
// Affinity is virtual: each thread has a mask of its own inside the simulated machine, and the
// host's real affinity is never changed. A thread that never set its mask runs on the last CPU
// of the process mask.
HANDLE WINAPI GetCurrentThread();
HANDLE WINAPI GetCurrentProcess();
DWORD WINAPI GetCurrentProcessId();
DWORD_PTR WINAPI SetThreadAffinityMask(HANDLE thread, DWORD_PTR affinityMask);
BOOL WINAPI GetProcessAffinityMask(HANDLE process, PDWORD_PTR processAffinityMask,
                                   PDWORD_PTR systemAffinityMask);
BOOL WINAPI IsWow64Process(HANDLE process, PBOOL wow64Process);
void WINAPI Sleep(DWORD milliseconds);
DWORD WINAPI GetTickCount();

// ---- system information ------------------------------------------------------------------
#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_AMD64 9

struct SYSTEM_INFO
{
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
typedef SYSTEM_INFO* LPSYSTEM_INFO;

void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO systemInfo);
void WINAPI GetSystemInfo(LPSYSTEM_INFO systemInfo);

#define VER_PLATFORM_WIN32_NT 2u

struct OSVERSIONINFOA
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
typedef OSVERSIONINFOA* LPOSVERSIONINFOA;

// Fails with ERROR_INVALID_PARAMETER unless dwOSVersionInfoSize is sizeof(OSVERSIONINFOA).
BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA versionInfo);

// On legacy BIOS firmware this fails with ERROR_INVALID_FUNCTION; on UEFI firmware a query of
// an unknown variable fails with ERROR_ENVVAR_NOT_FOUND (or ERROR_NOACCESS without privilege).
DWORD WINAPI GetFirmwareEnvironmentVariableA(LPCSTR name, LPCSTR guid, PVOID buffer, DWORD size);

// Providers as four-character codes, first character in the most significant byte.
#define FIRMWARE_TABLE_PROVIDER_ACPI 0x41435049u // 'ACPI'
#define FIRMWARE_TABLE_PROVIDER_FIRM 0x4649524Du // 'FIRM'
#define FIRMWARE_TABLE_PROVIDER_RSMB 0x52534D42u // 'RSMB'

// Reached through GetProcAddress(kernel32, "GetSystemFirmwareTable") like on Windows, where
// older versions lack it. Returns the table size (also when the buffer is too small), 0 on error.
UINT WINAPI GetSystemFirmwareTable(DWORD firmwareTableProviderSignature, DWORD firmwareTableID,
                                   PVOID firmwareTableBuffer, DWORD bufferSize);
typedef UINT(WINAPI* PGetSystemFirmwareTable)(DWORD, DWORD, PVOID, DWORD);
typedef BOOL(WINAPI* PIsWow64Process)(HANDLE, PBOOL);

// ---- modules and run-time lookup ---------------------------------------------------------------
// Modules known to the layer: the running program (GetModuleHandleA(NULL)), "kernel32.dll" and
// every module for which an export was registered (see platform/win32/Win32Exports.h).
HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
// procName may be an ordinal: MAKEINTRESOURCEA(n) (registered as "#n").
#define MAKEINTRESOURCEA(i) ((LPCSTR)((ULONG_PTR)((WORD)(i))))
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
BOOL WINAPI FreeLibrary(HMODULE module);
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// ---- version resource --------------------------------------------------------------------------
struct VS_FIXEDFILEINFO
{
    DWORD dwSignature; // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))

// Every module of the build carries the build's version (VANTREL_VERSION_*): block "\\" is the
// VS_FIXEDFILEINFO, "\\VarFileInfo\\Translation" the language/code page pair 0409/04B0, and
// "\\StringFileInfo\\040904B0\\<Name>" the strings ProductName, ProductVersion, FileVersion,
// CompanyName, FileDescription, InternalName, OriginalFilename, LegalCopyright.
DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
BOOL WINAPI GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD length, LPVOID data);
BOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length);

// ---- memory --------------------------------------------------------------------------------------
#define GMEM_FIXED 0x0000u
#define GMEM_ZEROINIT 0x0040u
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define LMEM_FIXED 0x0000u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL WINAPI GlobalFree(HGLOBAL memory); // NULL on success
HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL WINAPI LocalFree(HLOCAL memory); // NULL on success

// ---- error texts -------------------------------------------------------------------------------
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define LANG_USER_DEFAULT 0x0400

// FROM_SYSTEM only; arguments must be NULL (inserts are ignored). With ALLOCATE_BUFFER the
// buffer argument is really an LPSTR* and receives LocalAlloc'ed text freed by LocalFree.
DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId,
                            LPSTR buffer, DWORD size, void* arguments);

// ---- CPUID ---------------------------------------------------------------------------------------
// Stand-ins for the compiler intrinsics: execute CPUID on the processor that runs the calling
// thread (its virtual affinity decides which). cpuInfo receives EAX, EBX, ECX, EDX. A
// processor that refuses the leaf (the machine's CPUID fault) gives zeros and sets the last
// error to ERROR_NOT_SUPPORTED; a leaf that answers leaves the last error alone, as the
// intrinsics do.
void __cpuid(int cpuInfo[4], int function);
void __cpuidex(int cpuInfo[4], int function, int subfunction);

#endif
