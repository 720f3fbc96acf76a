#ifndef VANTREL_PSTATES_COREPSTATETABLEAPPLIESTOCORE_H
#define VANTREL_PSTATES_COREPSTATETABLEAPPLIESTOCORE_H

class CorePStateTable;
class CPU;

// True when the table is not empty and the cpus() of its first P-state hold a CPU with
// the APIC ID of the held CPU. An empty table never matches.
class CorePStateTableAppliesToCore
{
public:
    explicit CorePStateTableAppliesToCore(const CPU* cpu);
    bool operator()(const CorePStateTable* table) const;

private:
    const CPU* m_cpu;
};

#endif
