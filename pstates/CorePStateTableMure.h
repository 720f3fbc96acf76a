#ifndef VANTREL_PSTATES_COREPSTATETABLEMURE_H
#define VANTREL_PSTATES_COREPSTATETABLEMURE_H

#include "pstates/CorePStateTableCadi.h"

// The core P-state table of one Mure CPU: the Cadi table holding CorePStateMure objects,
// with the 8-bit VID limits of D18F5x17C (6.25 mV steps) and the MSRs as its only register
// source.
class CorePStateTableMure : public CorePStateTableCadi
{
public:
    CorePStateTableMure(const SystemAccessor& accessor, const CPU* cpu, const std::vector<PSSEntry>& entries,
                        bool includeDisabled)
        : CorePStateTableCadi(MureTable, accessor, cpu, entries, includeDisabled)
    {
    }
    CorePStateTableMure(const SystemAccessor& accessor, const CPU* cpu, const std::vector<XPSSEntry>& entries,
                        bool includeDisabled)
        : CorePStateTableCadi(MureTable, accessor, cpu, entries, includeDisabled)
    {
    }
    // Source Msr only: any other throws CorePStateError "PStateTableMure: Unknown Source"
    // before reading anything.
    CorePStateTableMure(const SystemAccessor& accessor, const CPU* cpu, Source source, bool includeDisabled)
        : CorePStateTableCadi(MureTable, accessor, cpu, source, includeDisabled)
    {
    }
};

#endif
