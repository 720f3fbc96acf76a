#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEKEYSCADI_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEKEYSCADI_H

class NBPState;
class NBPStateCadi;
class Node;
class SystemAccessor;

// A Cadi NB P-state under NodeSetting/Node<n>/NBData<i>: DID, ENABLED, FID, ID and VID.
class NBPStateKeysCadi
{
public:
    using State = NBPStateCadi;
    // The positions a node's table may have.
    static constexpr int POSITIONS = 4;

    // A state whose register was not read stores its ID alone, its fields without a value.
    static void store(int nodeId, int position, const NBPStateCadi& state);
    // The keys of a position the node's table does not reach: none, each with its type.
    static void clearPosition(int nodeId, int position);
    // The stored state at the position, made from the current contents of its register with
    // the stored fields in place; null without an ID. A stored field without a value keeps the
    // register's value; ENABLED is a flag (any value other than 0 sets it). An ID above 3, or
    // a field wider than its register field, throws ConfigException before anything is made:
    // the load check runs this dry, so such a file is refused whole before the first write.
    static NBPState* load(SystemAccessor* accessor, const Node* node, int position);
};

#endif
