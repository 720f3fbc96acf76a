#include "lowlevel/MSRThreadPin.h"

#include "lowlevel/CPU.h"
#include "platform/win32/Win32.h"

namespace {
const int AFFINITY_MASK_BITS = 64;

// The process's mask (system false) or the system's; 0 when they cannot be read.
uint64_t affinityMask(bool system)
{
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask))
        return 0;
    return system ? systemMask : processMask;
}
} // namespace

uint64_t processAffinityMask()
{
    return affinityMask(false);
}

uint64_t systemAffinityMask()
{
    return affinityMask(true);
}

bool setThreadAffinity(uint64_t mask)
{
    return SetThreadAffinityMask(GetCurrentThread(), static_cast<DWORD_PTR>(mask)) != 0;
}

uint64_t MSRThreadPin::maskOf(const CPU& cpu)
{
    if (cpu.processorIndex < 0 || cpu.processorIndex >= AFFINITY_MASK_BITS)
        return 0;
    return uint64_t(1) << cpu.processorIndex;
}

MSRThreadPin::MSRThreadPin(const CPU* target, bool callerPinned)
    : m_ready(true), m_restore(false), m_saved(0)
{
    if (!target || callerPinned)
        return;
    // Without the process mask the thread could not be given back its affinity, and
    // without a mask bit it could only land on the wrong processor: do nothing then.
    const uint64_t targetMask = maskOf(*target);
    m_saved = processAffinityMask();
    m_ready = targetMask != 0 && m_saved != 0 && setThreadAffinity(targetMask);
    m_restore = m_ready;
}

MSRThreadPin::~MSRThreadPin()
{
    if (m_restore)
        setThreadAffinity(m_saved);
}
