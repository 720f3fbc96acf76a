#ifndef VANTREL_FEATURES_NBPSTATETABLEMURE_H
#define VANTREL_FEATURES_NBPSTATETABLEMURE_H

#include "features/NBPStateTable.h"

class SystemAccessor;
class Node;

// The NB P-states of one Mure node that the mode selects (see NBPStateTableFilter).
class NBPStateTableMure : public NBPStateTable
{
public:
    NBPStateTableMure(SystemAccessor* accessor, const Node* node, int mode);
    bool apply() override;
    int mode() const { return m_mode; }

private:
    SystemAccessor* m_accessor;
    const Node* m_node;
    int m_mode;
};

#endif
