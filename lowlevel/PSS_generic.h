#ifndef VANTREL_LOWLEVEL_PSS_GENERIC_H
#define VANTREL_LOWLEVEL_PSS_GENERIC_H

#include "lowlevel/PSS.h"

#include <cstdint>

class ACPITables;

// _PSS objects read straight from the AML of the DSDT and every SSDT, in table order; the
// n-th object found belongs to operating-system processor n. Keeps no reference to the
// tables once built.
class PSS_generic : public PSS
{
public:
    explicit PSS_generic(const ACPITables& tables);

    int get(const CPU* cpu, std::vector<PSSEntry>& entries) const override;
    int getByIndex(int processorIndex, std::vector<PSSEntry>& entries) const;
    int objectCount() const { return static_cast<int>(m_objects.size()); }

    // Every _PSS object of one table's bytes, in order.
    static std::vector<std::vector<PSSEntry>> decode(const unsigned char* data, uint32_t length);

private:
    std::vector<std::vector<PSSEntry>> m_objects;
};

#endif
