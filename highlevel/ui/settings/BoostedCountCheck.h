#ifndef VANTREL_HIGHLEVEL_UI_SETTINGS_BOOSTEDCOUNTCHECK_H
#define VANTREL_HIGHLEVEL_UI_SETTINGS_BOOSTEDCOUNTCHECK_H

#include <map>

class SystemAccessor;

// The boosted P-state count a file gives a node (BoostSettings/NODE<n>/NumBoostStates) held
// against the node's P-states: the boosted ones are the lowest hardware indexes, and a core
// runs only on the others. A count that boosts every enabled P-state of the node fits its field
// but leaves no P-state to run on; the load check refuses it before any write.
class BoostedCountCheck
{
public:
    explicit BoostedCountCheck(SystemAccessor* accessor);

    // Throws ConfigException naming the key, the count and the node's P-states. A node whose
    // P-state registers could not all be read, or a file without the key, passes.
    void check() const;

private:
    // Per node, one past the highest enabled hardware index of its CPUs' P-state registers;
    // none for a node with a register that could not be read.
    std::map<int, unsigned> pstatesByNode() const;
    // The node's stored count, read beside the tree's cursor (walking to the key would give the
    // tree a node the file does not hold); false without one.
    static bool storedCount(int nodeId, unsigned& count);

    SystemAccessor* m_accessor;
};

#endif
