#ifndef VANTREL_PSTATES_PSTATEPRINTERVESK_H
#define VANTREL_PSTATES_PSTATEPRINTERVESK_H

#include "lowlevel/CPUFeatures.h"
#include "pstates/PStatePrinter.h"

class SystemAccessor;

// The dump of every family but Taly and Brix: a software-index and a hardware-index
// column, and the NB columns for Vesk only.
class PStatePrinterVesk : public PStatePrinter
{
public:
    // Which family's tables are printed, from the family of the topology's first CPU.
    enum Variant { VariantVesk = 0, VariantPirk = 1, VariantSorn = 2, VariantCadi = 3, VariantMure = 4 };

    explicit PStatePrinterVesk(SystemAccessor* accessor);

    void printRow(const CorePState& pstate, std::ostream& out) const override;
    void printTable(const CorePStateTable& table, std::ostream& out) const override;
    void printAll(const CorePStateTable::CorePStateTableList& tables, std::ostream& out) const override;

    int variant() const { return m_variant; }
    static int variantOf(CPUFeatures::Family family);

private:
    bool hasNbColumns() const { return m_variant == VariantVesk; }

    SystemAccessor* m_accessor;
    int m_variant;
};

#endif
