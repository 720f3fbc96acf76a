#ifndef VANTREL_PSTATES_COREPSTATETABLEWRITER_H
#define VANTREL_PSTATES_COREPSTATETABLEWRITER_H

#include <vector>

class CorePStateTable;

// Writes the core P-state tables of a save or a load to the P-state registers, then each
// node's "PState Max Value" (D18F3xDC[10:8]) once, where the write enabled or disabled a
// register: the highest hardware index, over all the tables of the node's CPUs, of an enabled
// P-state meant to be selectable, that is every one but a P-state the firmware capped at
// start-up (CorePState::firmwareCapped, followed by PStateStartupRecord wherever Add or Delete
// moved it); written only when it differs. So a cap the firmware set stays whatever rows are
// added above the capped P-state, deleted, or added and deleted again, and a row added below it
// becomes selectable (and the capped one with it, as the field cannot leave it out); 0 where no
// enabled P-state is meant to be selectable. A write of values alone keeps the field.
// The field says what any core of the node may select, so no single table may set it from its
// own rows: a save meant for some CPUs would take P-states from the others. A node one of whose tables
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
    // A table load's write (a table read from a source, not the user's rows): every table as
    // write() writes it, and then, for each table written, every P-state register of its CPU
    // that the table holds no P-state of (and could read) put back as it was at start-up
    // (PStateStartupRecord), so that nothing an earlier save enabled stays beyond the loaded
    // table. A register put back enabled or disabled counts for the field as the table's own.
    // A register that cannot be put back is logged and fails its table.
    static std::vector<bool> writeLoaded(const std::vector<CorePStateTable*>& tables);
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
