#ifndef VANTREL_LOWLEVEL_XPSS_GENERIC_H
#define VANTREL_LOWLEVEL_XPSS_GENERIC_H

#include "lowlevel/XPSS.h"

#include <cstdint>

class ACPITables;

// XPSS objects read straight from the AML of the DSDT and every SSDT, in table order; the
// n-th object found belongs to operating-system processor n.
class XPSS_generic : public XPSS
{
public:
    explicit XPSS_generic(const ACPITables& tables);

    int get(const CPU* cpu, std::vector<XPSSEntry>& entries) const override;
    int getByIndex(int processorIndex, std::vector<XPSSEntry>& entries) const;
    int objectCount() const { return static_cast<int>(m_objects.size()); }

    // Every XPSS object of one table's bytes, in order.
    static std::vector<std::vector<XPSSEntry>> decode(const unsigned char* data, uint32_t length);

private:
    std::vector<std::vector<XPSSEntry>> m_objects;
};

#endif
