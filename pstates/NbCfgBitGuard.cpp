#include "pstates/NbCfgBitGuard.h"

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
    if (!m_wasSet)
        msr->write(MSR_C001_001F, high | FUSED_ACCESS_HIGH_BIT, low, 0, 0, false);
}

NbCfgBitGuard::~NbCfgBitGuard()
{
    restore();
}

void NbCfgBitGuard::restore()
{
    if (m_restored)
        return;
    m_restored = true;
    if (m_wasSet)
        return;
    MSR* msr = m_accessor.msr(m_cpu);
    uint32_t high = 0;
    uint32_t low = 0;
    if (!msr || !msr->read(MSR_C001_001F, high, low, 0, 0, false))
        return;
    msr->write(MSR_C001_001F, high & ~FUSED_ACCESS_HIGH_BIT, low, 0, 0, false);
}
