#ifndef VANTREL_PSTATES_COREPSTATEMURE_H
#define VANTREL_PSTATES_COREPSTATEMURE_H

#include "pstates/CorePStateCadi.h"

// One Mure (family 15h, models 10h-1Fh) core P-state: the Cadi P-state with an 8-bit VID in
// [16:9] (6.25 mV steps, 0 V from F8h) and no fused source.
class CorePStateMure : public CorePStateCadi
{
public:
    CorePStateMure(const SystemAccessor& accessor, const CPU* cpu)
        : CorePStateCadi(EightBitVid, accessor, cpu)
    {
    }
    CorePStateMure(const SystemAccessor& accessor, const CPU* cpu, const PSSEntry& entry, bool includeDisabled)
        : CorePStateCadi(EightBitVid, accessor, cpu, entry, includeDisabled)
    {
    }
    CorePStateMure(const SystemAccessor& accessor, const CPU* cpu, const XPSSEntry& entry, bool includeDisabled)
        : CorePStateCadi(EightBitVid, accessor, cpu, entry, includeDisabled)
    {
    }
    CorePStateMure(const SystemAccessor& accessor, const CPU* cpu, uint32_t msr, bool includeDisabled)
        : CorePStateCadi(EightBitVid, accessor, cpu, msr, includeDisabled)
    {
    }
    CorePStateMure(const CorePStateMure& other) = default;

    CorePStateMure* clone() const override { return new CorePStateMure(*this); }
};

#endif
