/*
 * Declares a factory that only picks the table class; going from a source to a list of tables is
 * inherited from CorePStateTableListFactory.
 */
#ifndef VANTREL_PSTATES_COREPSTATETABLELISTFACTORYPIRK_H
#define VANTREL_PSTATES_COREPSTATETABLELISTFACTORYPIRK_H

#include "pstates/CorePStateTableListFactory.h"

// Pirk and Pirk2 tables from _PSS, XPSS, the P-state MSRs and the fused registers.
class CorePStateTableListFactoryPirk : public CorePStateTableListFactory
{
public:
    // Registers the object under both CPU features, so constructing it is enough to put it to use.
    CorePStateTableListFactoryPirk();

protected:
    CorePStateTable* tableFromPSS(const SystemAccessor& accessor, const CPU* cpu,
                                  const std::vector<PSSEntry>& entries, bool includeDisabled) override;
    CorePStateTable* tableFromXPSS(const SystemAccessor& accessor, const CPU* cpu,
                                   const std::vector<XPSSEntry>& entries, bool includeDisabled) override;
    // Takes the source as an argument because Msr and Fused share this one hook.
    CorePStateTable* tableFromRegisters(const SystemAccessor& accessor, const CPU* cpu,
                                        CorePStateTable::Source source, bool includeDisabled) override;
};

#endif
