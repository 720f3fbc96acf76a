#ifndef VANTREL_TESTS_PSTATES_FAMILYPSTATETESTSUPPORT_H
#define VANTREL_TESTS_PSTATES_FAMILYPSTATETESTSUPPORT_H

// Small helpers of the Sorn, Pirk, Cadi and Mure P-state tests: firmware entries, the text of
// a refused P-state, and views of the machine's access trace.

#include "lowlevel/PSSEntry.h"
#include "lowlevel/XPSSEntry.h"
#include "platform/sim/Machine.h"
#include "pstates/CorePStateError.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace familytest {

constexpr uint32_t MSR_C001_0064 = 0xC0010064u;
constexpr int F3 = 3;
constexpr int F4 = 4;
constexpr int F5 = 5;
constexpr int F6 = 6;

inline PSSEntry pss(uint32_t control, uint32_t power = 1000)
{
    PSSEntry entry;
    entry.CoreFrequency = 1000;
    entry.Power = power;
    entry.TransitionLatency = 4;
    entry.BusMasterLatency = 4;
    entry.Control = control;
    entry.Status = control;
    return entry;
}

inline XPSSEntry xpss(uint64_t control, size_t size = 8)
{
    XPSSEntry entry;
    entry.CoreFrequency = 1000;
    entry.Power = 1000;
    for (size_t i = 0; i < size; ++i)
        entry.Control.push_back(static_cast<unsigned char>(control >> (8 * (i % 8))));
    entry.Status = entry.Control;
    entry.ControlMask.assign(size, 0xFF);
    entry.StatusMask.assign(size, 0xFF);
    return entry;
}

inline std::string errorOf(const std::function<void()>& build)
{
    try {
        build();
    } catch (const CorePStateError& e) {
        return e.what();
    }
    return "no error";
}

// MSR numbers read (or written) in trace order.
inline std::vector<uint32_t> msrAccesses(sim::Machine& machine, bool writes)
{
    std::vector<uint32_t> found;
    for (const sim::TraceEntry& access : machine.trace())
        if (access.space == sim::Space::Msr && access.write == writes)
            found.push_back(access.reg);
    return found;
}

// Writes of one northbridge register of node 0, their values in order.
inline std::vector<uint32_t> pciWrites(sim::Machine& machine, int function, uint32_t offset)
{
    std::vector<uint32_t> found;
    for (const sim::TraceEntry& access : machine.trace())
        if (access.space == sim::Space::Pci && access.write && access.node == 0 && access.function == function
            && access.reg == offset)
            found.push_back(static_cast<uint32_t>(access.value));
    return found;
}

inline int registerAccesses(sim::Machine& machine)
{
    int count = 0;
    for (const sim::TraceEntry& access : machine.trace())
        if (access.space == sim::Space::Msr || access.space == sim::Space::Pci)
            ++count;
    return count;
}

} // namespace familytest

#endif
