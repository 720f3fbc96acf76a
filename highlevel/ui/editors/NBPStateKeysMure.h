#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEKEYSMURE_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBPSTATEKEYSMURE_H

class NBPState;
class NBPStateMure;
class Node;
class SystemAccessor;

// A Mure NB P-state under NodeSetting/Node<n>/NBData<i>: DID, ENABLED, FID, MEMPSTATE, ID and
// VID (8 bits).
class NBPStateKeysMure
{
public:
    using State = NBPStateMure;
    // The positions a node's table may have.
    static constexpr int POSITIONS = 4;

    static void store(int nodeId, int position, const NBPStateMure& state);
    // The keys of a position the node's table does not reach: none, each with its type.
    static void clearPosition(int nodeId, int position);
    // As NBPStateKeysCadi::load, with MemPstate (any value other than 0 sets it).
    static NBPState* load(SystemAccessor* accessor, const Node* node, int position);
};

#endif
