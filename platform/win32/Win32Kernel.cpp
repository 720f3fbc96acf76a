// Kernel functions of the Win32 subset: errors, handles, mutexes, affinity, system
// information, firmware, memory, error texts, CPUID.

#include "platform/win32/HandleTable.h"
#include "platform/win32/NamedMutex.h"
#include "platform/win32/Win32.h"
#include "platform/win32/Win32Exports.h"

#include "platform/sim/Machine.h"
#include "platform/sim/ToolsDevice.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// One value per thread, so a failure on one thread does not overwrite the error another is about
// to read.
thread_local DWORD t_lastError = ERROR_SUCCESS;

// The same value as INVALID_HANDLE_VALUE, so CloseHandle also accepts that one without an error.
const HANDLE CURRENT_PROCESS = reinterpret_cast<HANDLE>(LONG_PTR(-1));
const HANDLE CURRENT_THREAD = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(sim::CURRENT_THREAD_PSEUDO_HANDLE));

constexpr DWORD PAGE_BYTES = 4096;
constexpr DWORD ALLOCATION_GRANULARITY = 65536;
constexpr DWORD PROCESSOR_AMD_X8664 = 8664;
constexpr uint32_t CPUID_LEAF_1 = 1;
constexpr int FAMILY_SHIFT = 8;
constexpr int EXT_FAMILY_SHIFT = 20;

// These two values are constants and not entries of the handle table, so they must be recognized
// before any table lookup.
bool isPseudoHandle(HANDLE h)
{
    return h == CURRENT_PROCESS || h == CURRENT_THREAD;
}

// The family number the processor reports (for wProcessorLevel).
WORD processorLevel(sim::Machine& machine)
{
    int cpu = machine.currentCpu();
    const sim::CpuProfile* profile = machine.cpu(cpu);
    // Without a profile or without leaf 1 the level is reported as 0.
    if (!profile)
        return 0;
    auto it = profile->cpuid.find(CPUID_LEAF_1);
    if (it == profile->cpuid.end())
        return 0;
    uint32_t eax = it->second.eax;
    // Adds the base family and the extended family. Base 15 with extended 8 gives 23; base 6 with
    // extended 0 stays 6.
    return WORD(((eax >> FAMILY_SHIFT) & 0xF) + ((eax >> EXT_FAMILY_SHIFT) & 0xFF));
}

// Built on first use and then shared. The texts end in a line break, as the Windows ones do, so a
// caller that wants a single line must strip it. Codes not listed here make FormatMessageA fail.
const std::map<DWORD, const char*>& systemMessages()
{
    static const std::map<DWORD, const char*> messages = {
        {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
        {ERROR_INVALID_FUNCTION, "Incorrect function.\r\n"},
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
        {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
        {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
        {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
        {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command.\r\n"},
        {ERROR_GEN_FAILURE, "A device attached to the system is not functioning.\r\n"},
        {ERROR_NOT_SUPPORTED, "The request is not supported.\r\n"},
        {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
        {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
        {ERROR_MOD_NOT_FOUND, "The specified module could not be found.\r\n"},
        {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found.\r\n"},
        {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
        {ERROR_ENVVAR_NOT_FOUND, "The system could not find the environment option that was entered.\r\n"},
        {ERROR_MORE_DATA, "More data is available.\r\n"},
        {ERROR_NO_MORE_ITEMS, "No more data is available.\r\n"},
        {ERROR_NOACCESS, "Invalid access to memory location.\r\n"},
        {ERROR_INVALID_USER_BUFFER, "The supplied user buffer is not valid for the requested operation.\r\n"},
    };
    return messages;
}

} // namespace

// Meaningful only right after a function has reported failure, or where it sets the error on
// success too, as CreateMutexA does. Others, such as ReleaseMutex, leave an older error in place
// when they succeed.
DWORD WINAPI GetLastError()
{
    return t_lastError;
}

void WINAPI SetLastError(DWORD error)
{
    t_lastError = error;
}

// ---- handles and mutexes ---------------------------------------------------------------------

namespace {

// Has no operations of its own: it holds a share of the named mutex for as long as the handle is
// open.
class MutexHandle : public win32::HandleObject
{
public:
    explicit MutexHandle(std::shared_ptr<win32::NamedMutex> mutex) : m_mutex(std::move(mutex)) {}

private:
    std::shared_ptr<win32::NamedMutex> m_mutex;
};

} // namespace

// The security attributes and the request for initial ownership are ignored.
HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR name)
{
    bool existed = false;
    DWORD error = ERROR_SUCCESS;
    std::shared_ptr<win32::NamedMutex> mutex = win32::NamedMutex::open(name ? name : "", existed, error);
    if (!mutex) {
        SetLastError(error);
        return nullptr;
    }
    HANDLE handle = win32::HandleTable::add(std::make_shared<MutexHandle>(mutex));
    // Set on both paths and after the handle has been added. A caller detects an existing mutex by
    // this code although the handle is valid, so an old ERROR_ALREADY_EXISTS must not survive a
    // fresh creation.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// Only checks that the handle is a mutex. CreateMutexA takes no ownership, so there is none to
// give up, and the handle stays open.
BOOL WINAPI ReleaseMutex(HANDLE mutex)
{
    if (!win32::HandleTable::getAs<MutexHandle>(mutex)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE handle)
{
    // Closing a pseudo handle succeeds and does nothing; the table lookup below would otherwise
    // decide the result.
    if (isPseudoHandle(handle))
        return TRUE;
    // Works for every kind of object in the table. For a device handle, the machine is told of the
    // close once the last reference is gone.
    if (!win32::HandleTable::remove(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// ---- threads and affinity ------------------------------------------------------------------------

HANDLE WINAPI GetCurrentThread()
{
    return CURRENT_THREAD;
}

HANDLE WINAPI GetCurrentProcess()
{
    return CURRENT_PROCESS;
}

DWORD WINAPI GetCurrentProcessId()
{
    return DWORD(getpid());
}

DWORD_PTR WINAPI SetThreadAffinityMask(HANDLE thread, DWORD_PTR affinityMask)
{
    if (thread != CURRENT_THREAD) {
        SetLastError(ERROR_INVALID_HANDLE); // only the calling thread can be moved here
        return 0;
    }
    // The result is the mask before the change, which a caller can pass back later to restore it.
    // Zero means that the change was refused.
    DWORD_PTR previous = DWORD_PTR(sim::Machine::installed().setThreadMask(uint64_t(affinityMask)));
    if (previous == 0)
        SetLastError(ERROR_INVALID_PARAMETER);
    return previous;
}

BOOL WINAPI GetProcessAffinityMask(HANDLE process, PDWORD_PTR processAffinityMask, PDWORD_PTR systemAffinityMask)
{
    if (process != CURRENT_PROCESS) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Both results are required, and neither is written when one pointer is missing.
    if (!processAffinityMask || !systemAffinityMask) {
        SetLastError(ERROR_NOACCESS);
        return FALSE;
    }
    const sim::Machine& machine = sim::Machine::installed();
    *processAffinityMask = DWORD_PTR(machine.processMask());
    *systemAffinityMask = DWORD_PTR(machine.systemMask());
    return TRUE;
}

BOOL WINAPI IsWow64Process(HANDLE process, PBOOL wow64Process)
{
    // Accepts the thread pseudo handle as well as the process one. Handles from the table are
    // refused.
    if (!isPseudoHandle(process) || !wow64Process) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *wow64Process = FALSE; // a 64-bit process
    return TRUE;
}

void WINAPI Sleep(DWORD milliseconds)
{
    // Zero gives up the rest of the time slice without a minimum wait.
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD WINAPI GetTickCount()
{
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the count wraps after about 49.7 days. Unsigned
    // subtraction of two counts still gives the right interval across one wrap. The steady clock
    // is not moved by changes of the system time.
    return DWORD(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// ---- system information -------------------------------------------------------------------------

void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO info)
{
    // The function returns nothing, so a null pointer is ignored silently.
    if (!info)
        return;
    std::shared_ptr<sim::Machine> machine = sim::Machine::current();
    // Clears the fields that are not set below, so that they do not keep the caller's old
    // contents.
    std::memset(info, 0, sizeof(*info));
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    info->dwPageSize = PAGE_BYTES;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t(0x10000));
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t(0x7FFFFFFEFFFFull));
    // The mask and the processor count come from separate queries of the machine, so code should
    // not derive one from the other.
    info->dwActiveProcessorMask = DWORD_PTR(machine->processMask());
    info->dwNumberOfProcessors = DWORD(machine->osProcessorCount());
    info->dwProcessorType = PROCESSOR_AMD_X8664;
    info->dwAllocationGranularity = ALLOCATION_GRANULARITY;
    info->wProcessorLevel = processorLevel(*machine);
}

// The process is a 64-bit one, so the native values are also its own.
void WINAPI GetSystemInfo(LPSYSTEM_INFO info)
{
    GetNativeSystemInfo(info);
}

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info)
{
    // The caller must fill in the size first. The match is exact, so the longer OSVERSIONINFOEXA
    // structure is refused.
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const sim::OsProfile& os = sim::Machine::current()->profile().os;
    // Lets a simulated machine refuse the query; the structure is then left untouched.
    if (os.versionQueryFails) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    info->dwMajorVersion = os.major;
    info->dwMinorVersion = os.minor;
    info->dwBuildNumber = os.build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    // An empty text means that no service pack is installed.
    std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
    return TRUE;
}

DWORD WINAPI GetFirmwareEnvironmentVariableA(LPCSTR, LPCSTR, PVOID, DWORD)
{
    // No firmware variable is readable: legacy firmware has none at all; UEFI firmware
    // refuses the caller, who lacks the privilege.
    SetLastError(sim::Machine::current()->profile().os.uefi ? ERROR_NOACCESS : ERROR_INVALID_FUNCTION);
    return 0;
}

// ---- memory and error texts ------------------------------------------------------------------------

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes)
{
    // A request for 0 bytes is raised to 1, because malloc may answer 0 with null, which would be
    // reported as lack of memory. Only the zero-fill flag has an effect, and the result is the
    // address itself.
    void* memory = (flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (!memory)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return memory;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL memory)
{
    std::free(memory);
    // Null means success in this interface; freeing null is allowed too.
    return nullptr;
}

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes)
{
    // The flags can be passed on unchanged because the zero-fill bit has the same value in both
    // families.
    return GlobalAlloc(flags, bytes);
}

HLOCAL WINAPI LocalFree(HLOCAL memory)
{
    return GlobalFree(memory);
}

DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, void*)
{
    // Only system texts are supported, so a call that asks for a module's or its own text alone is
    // refused.
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto it = systemMessages().find(messageId);
    if (it == systemMessages().end()) {
        SetLastError(317); // ERROR_MR_MID_NOT_FOUND: the system has no text for it
        return 0;
    }
    size_t length = std::strlen(it->second);
    // In this mode the buffer argument is really the address of a pointer, and size is not looked
    // at. The text belongs to the caller, who must release it with LocalFree.
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        char* text = static_cast<char*>(LocalAlloc(LMEM_FIXED, length + 1));
        // The allocation has already set the error code.
        if (!text)
            return 0;
        std::memcpy(text, it->second, length + 1);
        *reinterpret_cast<LPSTR*>(buffer) = text;
        return DWORD(length);
    }
    // Room for the terminator is required, though the returned length leaves it out. "Access is
    // denied." with its line break has 19 characters, so size must be at least 20 and the result
    // is 19.
    if (size < length + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, it->second, length + 1);
    return DWORD(length);
}

// ---- CPUID ------------------------------------------------------------------------------------------

void __cpuidex(int cpuInfo[4], int function, int subfunction)
{
    std::shared_ptr<sim::Machine> machine = sim::Machine::current();
    sim::CpuidLeaf leaf;
    // The casts turn extended leaves, which arrive as negative numbers, back into values such as
    // 0x80000000. As nothing is returned, a failed query shows only in the last error, and the
    // registers are still written from the leaf.
    if (!machine->cpuid(machine->currentCpu(), uint32_t(function), uint32_t(subfunction), leaf))
        SetLastError(ERROR_NOT_SUPPORTED);
    cpuInfo[0] = int(leaf.eax);
    cpuInfo[1] = int(leaf.ebx);
    cpuInfo[2] = int(leaf.ecx);
    cpuInfo[3] = int(leaf.edx);
}

void __cpuid(int cpuInfo[4], int function)
{
    // Leaves that have subleaves are read at subleaf 0; use __cpuidex for the others.
    __cpuidex(cpuInfo, function, 0);
}
