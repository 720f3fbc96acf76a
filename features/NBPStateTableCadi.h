#ifndef VANTREL_FEATURES_NBPSTATETABLECADI_H
#define VANTREL_FEATURES_NBPSTATETABLECADI_H

#include "features/NBPStateTable.h"

class SystemAccessor;
class Node;

// The NB P-states of one Cadi node that the mode selects (see NBPStateTableFilter).
class NBPStateTableCadi : public NBPStateTable
{
public:
    NBPStateTableCadi(SystemAccessor* accessor, const Node* node, int mode);
    bool apply() override;
    int mode() const { return m_mode; }

private:
    SystemAccessor* m_accessor;
    const Node* m_node;
    int m_mode;
};

#endif
