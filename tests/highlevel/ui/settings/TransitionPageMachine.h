#ifndef VANTREL_TESTS_HIGHLEVEL_UI_SETTINGS_TRANSITIONPAGEMACHINE_H
#define VANTREL_TESTS_HIGHLEVEL_UI_SETTINGS_TRANSITIONPAGEMACHINE_H

// Helpers for the transition settings pages on a simulated machine: profiles with the timing
// registers set up, and the northbridge writes of the trace.

#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace transitionpages {

// A successful PCI configuration write of a northbridge function: node, function, offset, value.
struct NbWrite
{
    int node;
    int function;
    uint32_t offset;
    uint32_t value;
    bool operator==(const NbWrite& other) const
    {
        return node == other.node && function == other.function && offset == other.offset &&
               value == other.value;
    }
};

inline std::vector<NbWrite> nbWrites(const sim::Machine& machine)
{
    std::vector<NbWrite> writes;
    for (const sim::TraceEntry& entry : machine.trace())
        if (entry.space == sim::Space::Pci && entry.write && entry.ok && entry.node >= 0)
            writes.push_back({entry.node, entry.function, entry.reg & 0xFFFu, uint32_t(entry.value)});
    return writes;
}

inline int nbReads(const sim::Machine& machine, int function, uint32_t offset)
{
    int reads = 0;
    for (const sim::TraceEntry& entry : machine.trace())
        if (entry.space == sim::Space::Pci && !entry.write && entry.node >= 0 &&
            entry.function == function && (entry.reg & 0xFFFu) == offset)
            ++reads;
    return reads;
}

inline uint32_t nodeRegister(const sim::Machine& machine, int node, int function, uint16_t offset)
{
    uint32_t value = 0;
    machine.peekPci(0, 0x18 + node, function, offset, value);
    return value;
}

// The preset with CPUID leaf 1 (and 80000001h) EAX replaced, for the AltVid profiles.
inline sim::Profile withSignature(const std::string& preset, uint32_t eax)
{
    sim::Profile profile = sim::Profile::preset(QString::fromStdString(preset));
    sim::CpuidLeaf leaf1{eax, 0x00040800, 0x00802009, 0x178BFBFF};
    profile.setCpuid(1, leaf1);
    sim::CpuidLeaf ext{eax, 0x10000000, 0x000037FF, 0xEFD3FBFF};
    profile.setCpuid(0x80000001, ext);
    return profile;
}

} // namespace transitionpages

#endif
