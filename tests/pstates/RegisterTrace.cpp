/*
 * Turns a machine's recorded accesses into text lines that a test can compare. registerTrace walks
 * the trace from start to end, traced decides which entries stay and line formats them, so the
 * result keeps the order and the repeats of the accesses.
 */
#include "tests/pstates/RegisterTrace.h"

#include <cinttypes>
#include <cstdio>

namespace {

bool traced(const sim::TraceEntry& entry, const std::vector<TracedRegister>& registers)
{
    for (const TracedRegister& r : registers) {
        // The function counts only for PCI: tracedMsr sets it to -1, and an MSR entry is matched
        // by its number alone.
        if (r.space == entry.space && r.reg == entry.reg
            && (r.space != sim::Space::Pci || r.function == entry.function))
            return true;
    }
    return false;
}

std::string line(const sim::TraceEntry& entry)
{
    char text[96];
    if (entry.space == sim::Space::Msr)
        std::snprintf(text, sizeof text, "%c msr %08" PRIX32, entry.write ? 'W' : 'R', entry.reg);
    else
        std::snprintf(text, sizeof text, "%c pci %" PRIu32 "x%03" PRIX32, entry.write ? 'W' : 'R',
                      static_cast<uint32_t>(entry.function), entry.reg);
    // Copied out first, because text is reused below as the buffer for the value.
    std::string result = text;
    if (entry.write) {
        std::snprintf(text, sizeof text, entry.space == sim::Space::Msr ? " %016" PRIX64 : " %08" PRIX64,
                      entry.value);
        result += text;
    }
    if (!entry.ok)
        result += " !";
    return result;
}

} // namespace

std::vector<std::string> registerTrace(const sim::Machine& machine,
                                       const std::vector<TracedRegister>& registers)
{
    std::vector<std::string> lines;
    for (const sim::TraceEntry& entry : machine.trace()) {
        if (traced(entry, registers))
            lines.push_back(line(entry));
    }
    return lines;
}
