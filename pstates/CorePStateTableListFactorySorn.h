#ifndef VANTREL_PSTATES_COREPSTATETABLELISTFACTORYSORN_H
#define VANTREL_PSTATES_COREPSTATETABLELISTFACTORYSORN_H

#include "pstates/CorePStateTableListFactory.h"

// Sorn tables from _PSS, XPSS, the P-state MSRs and the fused registers (no generated
// tables: generated falls back like auto).
class CorePStateTableListFactorySorn : public CorePStateTableListFactory
{
public:
    CorePStateTableListFactorySorn();

protected:
    CorePStateTable* tableFromPSS(const SystemAccessor& accessor, const CPU* cpu,
                                  const std::vector<PSSEntry>& entries, bool includeDisabled) override;
    CorePStateTable* tableFromXPSS(const SystemAccessor& accessor, const CPU* cpu,
                                   const std::vector<XPSSEntry>& entries, bool includeDisabled) override;
    CorePStateTable* tableFromRegisters(const SystemAccessor& accessor, const CPU* cpu,
                                        CorePStateTable::Source source, bool includeDisabled) override;
};

#endif
