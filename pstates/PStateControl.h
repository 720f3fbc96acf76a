#ifndef VANTREL_PSTATES_PSTATECONTROL_H
#define VANTREL_PSTATES_PSTATECONTROL_H

class CPU;
class SystemAccessor;

// Which CPUs the core P-state model serves: those with hardware P-state control.
class PStateControl
{
public:
    // CPUFeatures::pstateControlSupported of the CPU, asked through its own CPUID
    // accessor; false for a CPU without one.
    static bool isSupported(const SystemAccessor& accessor, const CPU* cpu);
    // The topology's first CPU (lowest APIC ID), whose family and revision decide for the
    // whole machine; null for an empty topology.
    static const CPU* firstCPU(const SystemAccessor& accessor);
};

#endif
