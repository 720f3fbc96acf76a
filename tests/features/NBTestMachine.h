#ifndef VANTREL_TESTS_FEATURES_NBTESTMACHINE_H
#define VANTREL_TESTS_FEATURES_NBTESTMACHINE_H

// Helpers for NB P-state tests on the simulated machine: the model's NB request part and the
// northbridge register accesses of the trace as text.

#include "platform/sim/Machine.h"
#include "platform/sim/NBPStateRequestPart.h"
#include "platform/sim/PStateModel.h"

#include <cstdio>
#include <string>
#include <vector>

namespace nbtest {

// The NB request part of the machine's family model (null on Cadi, whose NB never moves).
inline sim::NBPStateRequestPart* requestPart(sim::Machine& machine)
{
    sim::PStateModel* model = dynamic_cast<sim::PStateModel*>(&machine.model());
    return model ? model->part<sim::NBPStateRequestPart>() : nullptr;
}

// One line per northbridge access since the last clear: "R 18 6:090 = 80002410",
// "W 18 5:170 = 00004080"; a failed access ends in " failed".
inline std::vector<std::string> nbTrace(const sim::Machine& machine)
{
    std::vector<std::string> lines;
    for (const sim::TraceEntry& entry : machine.trace()) {
        if (entry.space != sim::Space::Pci || entry.node < 0)
            continue;
        char line[64];
        std::snprintf(line, sizeof line, "%c %02X %d:%03X = %08X%s", entry.write ? 'W' : 'R',
                      0x18 + entry.node, entry.function, unsigned(entry.reg),
                      unsigned(entry.value), entry.ok ? "" : " failed");
        lines.push_back(line);
    }
    return lines;
}

inline int countLines(const std::vector<std::string>& lines, const std::string& prefix)
{
    int count = 0;
    for (const std::string& line : lines)
        count += line.compare(0, prefix.size(), prefix) == 0;
    return count;
}

} // namespace nbtest

#endif
