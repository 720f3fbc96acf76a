#ifndef VANTREL_PSTATES_COREPSTATETABLELISTFACTORYBRIX_H
#define VANTREL_PSTATES_COREPSTATETABLELISTFACTORYBRIX_H

#include "pstates/CorePStateTableListFactory.h"

// Brix tables from _PSS, XPSS or generated from the limits and the link frequency;
// registered for Brix. Falls back from _PSS to XPSS to generated tables, so a request that
// is not strict always yields a list. includeDisabled has no effect: Brix P-states have no
// enable bit.
class CorePStateTableListFactoryBrix : public CorePStateTableListFactory
{
public:
    CorePStateTableListFactoryBrix();

    // One generated table per CPU with FID and VID control, in topology order, tables
    // without P-states included; never null.
    virtual CorePStateTableList* buildGenerated(const SystemAccessor& accessor);

protected:
    CorePStateTableList* build(CorePStateTable::Source source, const SystemAccessor& accessor,
                               bool includeDisabled) override;
    std::vector<CorePStateTable::Source> fallbackOrder() const override;
    CorePStateTable* tableFromPSS(const SystemAccessor& accessor, const CPU* cpu,
                                  const std::vector<PSSEntry>& entries, bool includeDisabled) override;
    CorePStateTable* tableFromXPSS(const SystemAccessor& accessor, const CPU* cpu,
                                   const std::vector<XPSSEntry>& entries, bool includeDisabled) override;
};

#endif
