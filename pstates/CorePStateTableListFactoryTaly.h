/*
 * Declares the Taly end of the list factory: the overrides choose the table class, while the order
 * of sources and the building of lists are inherited.
 */
#ifndef VANTREL_PSTATES_COREPSTATETABLELISTFACTORYTALY_H
#define VANTREL_PSTATES_COREPSTATETABLELISTFACTORYTALY_H

#include "pstates/CorePStateTableListFactory.h"

// Taly tables from _PSS, XPSS, the P-state MSRs and the fused registers; registered for
// Taly.
class CorePStateTableListFactoryTaly : public CorePStateTableListFactory
{
public:
    // Registers the object being constructed, so one long-lived instance is enough.
    CorePStateTableListFactoryTaly();

protected:
    CorePStateTable* tableFromPSS(const SystemAccessor& accessor, const CPU* cpu,
                                  const std::vector<PSSEntry>& entries, bool includeDisabled) override;
    CorePStateTable* tableFromXPSS(const SystemAccessor& accessor, const CPU* cpu,
                                   const std::vector<XPSSEntry>& entries, bool includeDisabled) override;
    // Serves every register source through the source argument, unlike the firmware hooks, which
    // have one method per table format.
    CorePStateTable* tableFromRegisters(const SystemAccessor& accessor, const CPU* cpu,
                                        CorePStateTable::Source source, bool includeDisabled) override;
};

#endif
