#ifndef VANTREL_PSTATES_COREPSTATETABLEWRITER_H
#define VANTREL_PSTATES_COREPSTATETABLEWRITER_H

#include <vector>

class CorePStateTable;

// Writes the core P-state tables of a save or a load to the P-state registers, then each
// node's "PState Max Value" (D18F3xDC[10:8]) once, where the write enabled or disabled a
// register: the highest hardware index of the enabled P-states over all the tables of the
// node's CPUs, but no higher than the field was at start-up or, above that, than the highest
// register the user enabled that was disabled at start-up (PStateStartupRecord); written only
// when it differs. So a cap the firmware set below the highest enabled register stays
// whatever rows are deleted, or added and deleted again, and a register added above it
// becomes selectable. A write of values alone keeps the field. The field
// says what any core of the node may select, so no single table may set it from its own rows:
// a save meant for some CPUs would take P-states from the others. A node one of whose tables
// was refused or failed keeps its field as it was, and so does a node with a CPU of P-state
// control that no table holds P-states of (none of its registers could be read, so the list
// left it out): the node's CPUs are taken from the topology, not from the tables given. One
// log line names the CPU that kept the field.
class CorePStateTableWriter
{
public:
    // Every table in list order; a failing one stops at its first failing register and the
    // next are still written. Whether each table was written, in list order.
    static std::vector<bool> write(const std::vector<CorePStateTable*>& tables);
    // Only the field of every node, by the same rules, after the tables were written
    // (written[t]) and registers disabled besides (changed[t]: the registers of P-states the
    // save removed from table t): the tables stand as the registers hold them.
    static void writePStateMaxVals(const std::vector<CorePStateTable*>& tables, const std::vector<bool>& written,
                                   const std::vector<bool>& changed);

private:
    static void writeFields(const std::vector<CorePStateTable*>& tables, const std::vector<bool>& written,
                            const std::vector<bool>& changed);
};

#endif
