#ifndef VANTREL_TESTS_SUPPORT_REGISTERSNAPSHOT_H
#define VANTREL_TESTS_SUPPORT_REGISTERSNAPSHOT_H

// Every register a simulated machine holds, by name: each CPU's MSRs and each node's
// configuration registers as its profile lists them, and the banked copy of D18F2x2E0 that
// DRAM controller 1 holds on a Mure machine. The registers a running core changes by itself
// (counters, time stamp, P-state and COF/VID status, thermal readings) are left out, so that two
// snapshots differ only where something wrote a register.

#include "platform/sim/Machine.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class RegisterSnapshot
{
public:
    RegisterSnapshot() = default;
    explicit RegisterSnapshot(sim::Machine& machine);

    const std::map<std::string, uint64_t>& values() const { return m_values; }
    // "name: was -> now" for every register whose value differs, and one only one side has.
    std::vector<std::string> differencesTo(const RegisterSnapshot& now) const;
    // The same, as one line each, for a failure message.
    std::string describeDifferencesTo(const RegisterSnapshot& now) const;

private:
    void takeMsrs(sim::Machine& machine);
    void takeNodes(sim::Machine& machine);
    void takeController1(sim::Machine& machine);

    std::map<std::string, uint64_t> m_values;
};

#endif
