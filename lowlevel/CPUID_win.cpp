/*
 * Runs the CPUID instruction for one leaf on the target processor, holding a thread pin during the
 * call and filling the caller's record only on success.
 */
#include "lowlevel/CPUID_win.h"

#include "lowlevel/CPUIDRegisters.h"
#include "lowlevel/MSRThreadPin.h"
#include "platform/win32/Win32.h"

namespace {
const int CPUID_SUBLEAF = 0;
}

CPUID_win::CPUID_win() : m_target(nullptr) {}

CPUID_win::CPUID_win(const CPU* target) : m_target(target) {}

void CPUID_win::setTarget(const CPU* cpu)
{
    m_target = cpu;
}

bool CPUID_win::cpuid(uint32_t leaf, CPUIDRegisters& registers, bool callerPinned)
{
    // The pin is a local object, so it lasts until return and covers the instruction below.
    MSRThreadPin pin(m_target, callerPinned);
    if (!pin.pinned())
        return false;
    // A processor may refuse the leaf; the instruction says so only through the last error.
    SetLastError(ERROR_SUCCESS);
    int info[4] = {0, 0, 0, 0};
    __cpuidex(info, static_cast<int>(leaf), CPUID_SUBLEAF);
    if (GetLastError() != ERROR_SUCCESS)
        return false;
    // The intrinsic stores its results in EAX, EBX, ECX, EDX order.
    registers.eax = static_cast<uint32_t>(info[0]);
    registers.ebx = static_cast<uint32_t>(info[1]);
    registers.ecx = static_cast<uint32_t>(info[2]);
    registers.edx = static_cast<uint32_t>(info[3]);
    return true;
}
