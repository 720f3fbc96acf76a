#ifndef VANTREL_FEATURES_NBPSTATETABLE_H
#define VANTREL_FEATURES_NBPSTATETABLE_H

#include <vector>

class NBPState;
class SystemAccessor;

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

protected:
    // Writes every state as a State (the family's class) in table order. False at the first
    // write that fails, for a state of another class, and for a table without states, which
    // writes nothing.
    template <class State>
    bool applyEach(SystemAccessor* accessor) const
    {
        if (empty())
            return false;
        for (NBPState* pstate : *this) {
            const State* state = dynamic_cast<const State*>(pstate);
            if (!state || !state->write(accessor))
                return false;
        }
        return true;
    }
};

#endif
