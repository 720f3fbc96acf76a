#ifndef VANTREL_TESTS_PSTATES_REGISTERTRACE_H
#define VANTREL_TESTS_PSTATES_REGISTERTRACE_H

#include "platform/sim/Machine.h"

#include <cstdint>
#include <string>
#include <vector>

// The machine's access trace, narrowed to the registers a test names and written one
// access a line: "R msr C001001F", "W msr C001001F 0040000200000000", "R pci 4x1E4",
// "W pci 3x064 0F640000", with "!" appended to an access that failed.
struct TracedRegister
{
    sim::Space space;
    uint32_t reg;      // MSR number or PCI offset
    int function = -1; // PCI function
};

std::vector<std::string> registerTrace(const sim::Machine& machine,
                                       const std::vector<TracedRegister>& registers);

inline TracedRegister tracedMsr(uint32_t msr)
{
    return {sim::Space::Msr, msr, -1};
}

inline TracedRegister tracedPci(int function, uint16_t offset)
{
    return {sim::Space::Pci, offset, function};
}

#endif
