#ifndef VANTREL_LOWLEVEL_MSRTHREADPIN_H
#define VANTREL_LOWLEVEL_MSRTHREADPIN_H

#include <cstdint>

class CPU;

// The calling process's affinity mask; 0 when it cannot be read.
uint64_t processAffinityMask();
// The system's processors, whether the process may run on them or not; 0 when unknown.
uint64_t systemAffinityMask();
// Sets the calling thread's affinity; true when the system accepted the mask.
bool setThreadAffinity(uint64_t mask);

// Pins the calling thread to one CPU for the lifetime of the object, the rule every
// per-CPU accessor (MSR, CPUID, I/O, memory, MMIO, Brix FID/VID) follows: nothing happens
// for an unbound accessor or when the caller has pinned the thread already; otherwise the
// thread runs on the target until the object dies and then gets the process's affinity
// mask back (not the mask it had before). When the thread cannot be pinned, pinned() is
// false and the accessor must do nothing: an operation meant for one processor never runs
// on another. A processor index outside the 64-bit mask cannot be pinned to.
class MSRThreadPin
{
public:
    MSRThreadPin(const CPU* target, bool callerPinned);
    ~MSRThreadPin();
    MSRThreadPin(const MSRThreadPin&) = delete;
    MSRThreadPin& operator=(const MSRThreadPin&) = delete;

    // True when the thread runs where the operation belongs.
    bool pinned() const { return m_ready; }

    // The single-bit affinity mask of the CPU; 0 when its processor index lies outside
    // the 64-bit mask (0-63), which no thread can be pinned to.
    static uint64_t maskOf(const CPU& cpu);

private:
    bool m_ready;
    bool m_restore;
    uint64_t m_saved;
};

#endif
