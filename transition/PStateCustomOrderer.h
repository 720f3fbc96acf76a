#ifndef VANTREL_TRANSITION_PSTATECUSTOMORDERER_H
#define VANTREL_TRANSITION_PSTATECUSTOMORDERER_H

#include "transition/PStateTransitionOrderer.h"

#include <list>

class CoreTransitioner;

// Walks a user's list of table indexes round and round. An index outside the table
// (negative ones included) selects the table's last entry; stored settings rely on that.
class PStateCustomOrderer : public PStateTransitionOrderer
{
public:
    PStateCustomOrderer(const std::list<int>& indexes, CoreTransitioner* core);
    PStateCustomOrderer(const PStateCustomOrderer&) = delete;
    PStateCustomOrderer& operator=(const PStateCustomOrderer&) = delete;
    CorePState* next() override;
    bool canServe() const override;

private:
    std::list<int> m_indexes;
    std::list<int>::const_iterator m_position;
    CoreTransitioner* m_core;
};

#endif
