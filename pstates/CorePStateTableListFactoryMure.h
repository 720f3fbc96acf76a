#ifndef VANTREL_PSTATES_COREPSTATETABLELISTFACTORYMURE_H
#define VANTREL_PSTATES_COREPSTATETABLELISTFACTORYMURE_H

#include "pstates/CorePStateTableListFactory.h"

// Mure tables from _PSS, XPSS and the P-state MSRs.
class CorePStateTableListFactoryMure : public CorePStateTableListFactory
{
public:
    CorePStateTableListFactoryMure();

protected:
    CorePStateTable* tableFromPSS(const SystemAccessor& accessor, const CPU* cpu,
                                  const std::vector<PSSEntry>& entries, bool includeDisabled) override;
    CorePStateTable* tableFromXPSS(const SystemAccessor& accessor, const CPU* cpu,
                                   const std::vector<XPSSEntry>& entries, bool includeDisabled) override;
    CorePStateTable* tableFromRegisters(const SystemAccessor& accessor, const CPU* cpu,
                                        CorePStateTable::Source source, bool includeDisabled) override;
    // No fused registers: a fused request builds nothing, and the fallback order is _PSS,
    // XPSS, the MSRs.
    CorePStateTableList* buildFromFused(const SystemAccessor& accessor, bool includeDisabled) override;
    std::vector<CorePStateTable::Source> fallbackOrder() const override;
};

#endif
