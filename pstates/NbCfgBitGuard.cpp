/*
 * Construction reads the register, records whether bit 33 was already set, sets it if not, and
 * judges the result by a second read. The destructor calls restore, which undoes only what the
 * constructor did. The flag for the earlier state links the two: while it is true, restore writes
 * nothing.
 */
#include "pstates/NbCfgBitGuard.h"

#include "app/LogStream.h"
#include "lowlevel/MSR.h"
#include "lowlevel/SystemAccessor.h"

NbCfgBitGuard::NbCfgBitGuard(const SystemAccessor& accessor, const CPU* cpu)
    : m_accessor(accessor),
      m_cpu(cpu)
{
    MSR* msr = m_accessor.msr(m_cpu);
    uint32_t high = 0;
    uint32_t low = 0;
    if (!msr || !msr->read(MSR_C001_001F, high, low, 0, 0, false))
        return;
    m_wasSet = (high & FUSED_ACCESS_HIGH_BIT) != 0;
    if (m_wasSet) {
        m_open = true;
        return;
    }
    if (!msr->write(MSR_C001_001F, high | FUSED_ACCESS_HIGH_BIT, low, 0, 0, false))
        logWarn << L"NB_CFG bit 33 not set: the fused P-state registers stay closed" << std::flush;
    // Only a read-back shows that the fused view really opened.
    high = 0;
    low = 0;
    m_open = msr->read(MSR_C001_001F, high, low, 0, 0, false) && (high & FUSED_ACCESS_HIGH_BIT) != 0;
}

NbCfgBitGuard::~NbCfgBitGuard()
{
    restore();
}

void NbCfgBitGuard::restore()
{
    if (m_restored)
        return;
    // Marked before the register access, so a clear that fails is not tried again by the
    // destructor.
    m_restored = true;
    m_open = m_open && m_wasSet;
    if (m_wasSet)
        return;
    // A fresh read keeps changes made to the other bits since construction.
    MSR* msr = m_accessor.msr(m_cpu);
    uint32_t high = 0;
    uint32_t low = 0;
    if (!msr || !msr->read(MSR_C001_001F, high, low, 0, 0, false)) {
        logWarn << L"NB_CFG not read: bit 33 stays as it is" << std::flush;
        return;
    }
    if (!msr->write(MSR_C001_001F, high & ~FUSED_ACCESS_HIGH_BIT, low, 0, 0, false))
        logWarn << L"NB_CFG bit 33 not cleared again" << std::flush;
}
