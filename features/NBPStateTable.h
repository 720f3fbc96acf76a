#ifndef VANTREL_FEATURES_NBPSTATETABLE_H
#define VANTREL_FEATURES_NBPSTATETABLE_H

#include <vector>

class NBPState;

// The NB P-states of one node in index order; owns them.
class NBPStateTable : public std::vector<NBPState*>
{
public:
    // The tables of all nodes; owns them.
    class NBPStateTableList : public std::vector<NBPStateTable*>
    {
    public:
        NBPStateTableList() = default;
        ~NBPStateTableList();
        NBPStateTableList(const NBPStateTableList&) = delete;
        NBPStateTableList& operator=(const NBPStateTableList&) = delete;
    };

    NBPStateTable() = default;
    virtual ~NBPStateTable();
    NBPStateTable(const NBPStateTable&) = delete;
    NBPStateTable& operator=(const NBPStateTable&) = delete;

    // Writes every state back to the hardware; false at the first write that fails.
    virtual bool apply() = 0;
};

#endif
