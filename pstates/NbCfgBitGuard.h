#ifndef VANTREL_PSTATES_NBCFGBITGUARD_H
#define VANTREL_PSTATES_NBCFGBITGUARD_H

#include <cstdint>

class CPU;
class SystemAccessor;

// Opens the Taly fused P-state registers of a CPU's node for the guard's lifetime: sets
// NB_CFG (C001_001F) bit 33 of the CPU unless it was already set, and clears it again on
// restore or destruction, whichever comes first, so every path (exceptions included)
// restores it exactly once. A guard made while the bit is set never writes; so does one
// whose first read fails, which counts the bit as set. Whether the fused view is really
// open (the bit was set, or reads back set after the guard set it) is reported, so that
// nobody takes the closed view's zeros for fused values.
class NbCfgBitGuard
{
public:
    static constexpr uint32_t MSR_C001_001F = 0xC001001Fu;  // NB_CFG
    // Bit 33 of NB_CFG: bit 1 of the high half.
    static constexpr uint32_t FUSED_ACCESS_HIGH_BIT = 1u << 1;

    NbCfgBitGuard(const SystemAccessor& accessor, const CPU* cpu);
    ~NbCfgBitGuard();
    NbCfgBitGuard(const NbCfgBitGuard&) = delete;
    NbCfgBitGuard& operator=(const NbCfgBitGuard&) = delete;

    // Clears the bit again unless it was set when the guard was made; later calls do
    // nothing. Nothing is written when the read fails.
    void restore();

    bool wasSet() const { return m_wasSet; }
    // The fused registers can be read and written now: false when NB_CFG could not be read,
    // when bit 33 did not read back set, and after a restore that cleared it.
    bool isOpen() const { return m_open; }

private:
    const SystemAccessor& m_accessor;
    const CPU* m_cpu;
    bool m_wasSet = true;
    bool m_restored = false;
    bool m_open = false;
};

#endif
