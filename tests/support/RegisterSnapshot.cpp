/*
 * Copies a simulated machine's register values into a map keyed by readable names, and compares
 * two such maps. The constructor takes the MSRs, then the node registers, then on one model a
 * banked register that needs a selector changed for a moment. The profile says which registers to
 * look at, while the values come from the machine itself. The comparison runs over the names of
 * both maps together, so a register held by one side only is reported too.
 */
#include "tests/support/RegisterSnapshot.h"

#include "platform/sim/Profile.h"

#include <cstdio>
#include <set>

namespace {
constexpr int NB_DEVICE = 0x18;
constexpr int PCI_WIDTH = 4;
constexpr int FUNCTION1 = 1;
constexpr int FUNCTION2 = 2;
constexpr uint16_t D18F1x10C = 0x10C;
constexpr uint16_t D18F2x2E0 = 0x2E0;
constexpr uint32_t DCT_SELECT = 1u << 0; // D18F1x10C [0]

// What a core changes by itself: time stamp, APERF/MPERF and their read-only copies, the
// P-state status and COF/VID status, the performance counters.
const std::set<uint32_t> VOLATILE_MSRS = {0x00000010u, 0x000000E7u, 0x000000E8u, 0xC00000E7u, 0xC00000E8u,
                                          0xC0010063u, 0xC0010071u, 0xC0010042u};

// A format may use fewer than three numbers: printf ignores surplus arguments, which is why the
// two-part value in differencesTo passes 0 as c.
std::string hexName(const char* format, unsigned a, unsigned b, unsigned c)
{
    char name[48];
    std::snprintf(name, sizeof name, format, a, b, c);
    return name;
}
} // namespace

RegisterSnapshot::RegisterSnapshot(sim::Machine& machine)
{
    takeMsrs(machine);
    takeNodes(machine);
    if (machine.profile().model == "mure")
        takeController1(machine);
}

void RegisterSnapshot::takeMsrs(sim::Machine& machine)
{
    const sim::Profile& profile = machine.profile();
    for (std::size_t cpu = 0; cpu < profile.cpus.size(); ++cpu) {
        for (const auto& msr : profile.cpus[cpu].msrs) {
            if (VOLATILE_MSRS.count(msr.first))
                continue;
            uint64_t value = 0;
            // A register that cannot be peeked gets no entry, and shows as "absent" if the other
            // snapshot has it. CPU 0's C0010064 is stored as "cpu0 C001_0064".
            if (machine.peekMsr(static_cast<int>(cpu), msr.first, value))
                m_values[hexName("cpu%u %04X_%04X", unsigned(cpu), msr.first >> 16, msr.first & 0xFFFFu)] = value;
        }
    }
}

void RegisterSnapshot::takeNodes(sim::Machine& machine)
{
    for (const sim::NodeProfile& node : machine.profile().nodes) {
        for (const auto& function : node.functions) {
            for (const auto& reg : function.second) {
                uint32_t value = 0;
                // Node n sits at device 0x18 + n, so node 1 is read at 0x19.
                if (machine.peekPci(0, NB_DEVICE + node.id, function.first, reg.first, value))
                    m_values[hexName("node%u D18F%ux%X", unsigned(node.id), unsigned(function.first), reg.first)] = value;
            }
        }
    }
}

// Controller 1's copy is reached as the processor reaches it: selected in D18F1x10C.
void RegisterSnapshot::takeController1(sim::Machine& machine)
{
    const uint32_t select = machine.peekNode(0, FUNCTION1, D18F1x10C);
    machine.pokeNode(0, FUNCTION1, D18F1x10C, select | DCT_SELECT);
    uint32_t value = 0;
    if (machine.readPci(0, NB_DEVICE, FUNCTION2, D18F2x2E0, PCI_WIDTH, value))
        m_values["node0 DCT1 D18F2x2E0"] = value;
    // Put back whether or not the read succeeded, so that taking a snapshot leaves the selector as
    // it was.
    machine.pokeNode(0, FUNCTION1, D18F1x10C, select);
}

std::vector<std::string> RegisterSnapshot::differencesTo(const RegisterSnapshot& now) const
{
    std::vector<std::string> differences;
    auto text = [](const std::map<std::string, uint64_t>& values, const std::string& name) {
        const auto found = values.find(name);
        // The high half is unpadded and the low half has at least eight digits, so 0x26 prints as
        // 000000026 and different values give different texts.
        return found == values.end() ? std::string("absent") : hexName("%X%08X", unsigned(found->second >> 32),
                                                                        unsigned(found->second), 0);
    };
    std::set<std::string> names;
    for (const auto& entry : m_values)
        names.insert(entry.first);
    for (const auto& entry : now.m_values)
        names.insert(entry.first);
    for (const std::string& name : names) {
        const std::string was = text(m_values, name);
        const std::string is = text(now.m_values, name);
        if (was != is)
            differences.push_back(name + ": " + was + " -> " + is);
    }
    return differences;
}

std::string RegisterSnapshot::describeDifferencesTo(const RegisterSnapshot& now) const
{
    std::string lines;
    for (const std::string& line : differencesTo(now))
        lines += line + "\n";
    return lines;
}
