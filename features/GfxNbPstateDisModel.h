#ifndef VANTREL_FEATURES_GFXNBPSTATEDISMODEL_H
#define VANTREL_FEATURES_GFXNBPSTATEDISMODEL_H

class Node;
class SystemAccessor;

// The GfxNbPstateDis setting of Vesk processors with integrated graphics.
class GfxNbPstateDisModel
{
public:
    // Whether the node's processor offers the setting: models 4 and 5 from stepping 3,
    // model 6 from stepping 2. Asks CPUID on the node's first CPU; never fails (a node
    // without CPUs or without a CPUID accessor does not offer it).
    static bool isSupported(SystemAccessor* accessor, const Node* node);
};

#endif
