#ifndef VANTREL_PSTATES_COREPSTATEAPPLIESTOCORE_H
#define VANTREL_PSTATES_COREPSTATEAPPLIESTOCORE_H

class CorePState;
class CPU;

// True when the P-state's cpus() hold a CPU with the APIC ID of the held CPU. CPUs are
// matched by APIC ID, so a different record of the same processor matches too.
class CorePStateAppliesToCore
{
public:
    explicit CorePStateAppliesToCore(const CPU* cpu);
    bool operator()(const CorePState* pstate) const;

private:
    const CPU* m_cpu;
};

#endif
