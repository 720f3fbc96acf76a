/*
 * Declares the Vesk end of the list factory: it fixes which table class is created and inherits
 * both the building of lists and the fallback order.
 */
#ifndef VANTREL_PSTATES_COREPSTATETABLELISTFACTORYVESK_H
#define VANTREL_PSTATES_COREPSTATETABLELISTFACTORYVESK_H

#include "pstates/CorePStateTableListFactory.h"

// Vesk tables from _PSS, XPSS, the P-state MSRs and the fused registers; registered for
// Vesk.
class CorePStateTableListFactoryVesk : public CorePStateTableListFactory
{
public:
    // Registers the object being constructed, which must therefore live as long as the factory may
    // be looked up.
    CorePStateTableListFactoryVesk();

protected:
    CorePStateTable* tableFromPSS(const SystemAccessor& accessor, const CPU* cpu,
                                  const std::vector<PSSEntry>& entries, bool includeDisabled) override;
    CorePStateTable* tableFromXPSS(const SystemAccessor& accessor, const CPU* cpu,
                                   const std::vector<XPSSEntry>& entries, bool includeDisabled) override;
    // The source argument tells the register sources apart, so they need no separate hooks.
    CorePStateTable* tableFromRegisters(const SystemAccessor& accessor, const CPU* cpu,
                                        CorePStateTable::Source source, bool includeDisabled) override;
};

#endif
