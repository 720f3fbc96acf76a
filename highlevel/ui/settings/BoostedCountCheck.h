#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_BOOSTEDCOUNTCHECK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_BOOSTEDCOUNTCHECK_H

#include <map>

class CorePStateTable;
class CPU;
class SystemAccessor;

// The boosted P-state count a file gives a node (BoostSettings/NODE<n>/NumBoostStates) held
// against the P-states the node will have once the load took the file: the boosted ones are
// the lowest hardware indexes, and a core runs only on the others. A count that boosts every
// enabled P-state of a CPU fits its field but leaves that CPU no P-state to run on; the load
// check refuses it before any write.
class BoostedCountCheck
{
public:
    explicit BoostedCountCheck(SystemAccessor* accessor);

    // Throws ConfigException naming the key, the count and the node's P-states. A node whose
    // P-state registers could not all be read, or a file without the key, passes.
    void check() const;

private:
    // Per node, the fewest P-states one of its CPUs will have: one past the highest enabled
    // hardware index after the load; none for a node with a register that could not be read.
    std::map<int, unsigned> pstatesByNode() const;
    // Per register index of the table's CPU, whether it will be enabled: the registers as they
    // stand, the file's register snapshot written over them, and in their stead the file's own
    // table of the CPU where the file brings its tables back.
    std::map<int, bool> enabledAfterLoad(const CorePStateTable& registers) const;
    void takeSnapshot(const CorePStateTable& registers, std::map<int, bool>& enabled) const;
    // False, enabled as it was, where the file brings no table back for the CPU.
    bool takeStoredTable(const CPU* cpu, std::map<int, bool>& enabled) const;
    // The node's stored count, read beside the tree's cursor (walking to the key would give the
    // tree a node the file does not hold); false without one.
    static bool storedCount(int nodeId, unsigned& count);

    SystemAccessor* m_accessor;
};

#endif
