#ifndef LOWLEVEL_CPU_H
#define LOWLEVEL_CPU_H

#include <cstdint>

class ComputeUnit;
class Node;

// One logical processor of the topology. Owned by the topology; a CPU pointer is the key of
// every per-CPU map and the target the accessors bind to.
class CPU
{
public:
    CPU();

    int processorIndex; // operating-system processor number (0-63)
    int apicId;         // initial APIC ID, CPUID leaf 1 EBX[31:24]
    int coreId;         // the core's number within its node
    ComputeUnit* computeUnit; // null when the family has none
    Node* node;

    // Thread-affinity mask of this processor: bit (processor index AND 63).
    uint64_t affinityMask() const;

    // Ordering by APIC ID (signed comparison), for the topology's sorts.
    static bool lessByApicId(const CPU* a, const CPU* b);
};

#endif
