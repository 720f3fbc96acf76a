/*
 * Declares the two owning levels of memory P-states, a table of states and a list of tables.
 */
#ifndef VANTREL_FEATURES_MEMORYPSTATETABLE_H
#define VANTREL_FEATURES_MEMORYPSTATETABLE_H

#include <vector>

class MemoryPState;

// The memory P-states of one node; owns them.
class MemoryPStateTable : public std::vector<MemoryPState*>
{
public:
    // The tables of all nodes; owns them.
    class MemoryPStateTableList : public std::vector<MemoryPStateTable*>
    {
    public:
        MemoryPStateTableList() = default;
        ~MemoryPStateTableList();
        // Copying is barred because two lists holding the same pointers would both delete them.
        MemoryPStateTableList(const MemoryPStateTableList&) = delete;
        MemoryPStateTableList& operator=(const MemoryPStateTableList&) = delete;
    };

    MemoryPStateTable() = default;
    // Virtual because the list deletes derived tables through this base type.
    virtual ~MemoryPStateTable();
    MemoryPStateTable(const MemoryPStateTable&) = delete;
    MemoryPStateTable& operator=(const MemoryPStateTable&) = delete;

    virtual bool apply() = 0;
};

#endif
