/*
 * Looks up the enumerator registered for a family and provides the pairing walk that enumerators
 * share. The walk visits packages, then their nodes, and finds each node's blank state and table
 * by node. The result is complete or absent: one unmatched node abandons the whole list.
 */
#include "features/NBPStateEnumerator.h"

#include "features/NBPStateEnumeratorException.h"
#include "features/NBPStateOnNode.h"
#include "features/NBPStateTableOnNode.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/Package.h"

#include <memory>

NBPStateEnumerator::~NBPStateEnumerator() = default;

NBPStateEnumerator::NBPStatePairList* NBPStateEnumerator::enumerateForFamily(
    CPUFeatures::Family family, const CPUTopology* topology,
    const NBPStateTable::NBPStateTableList* tables, const NBPState::NBPStateList* blanks)
{
    NBPStateEnumerator* enumerator = forFamily(family);
    return enumerator ? enumerator->enumerate(topology, tables, blanks) : nullptr;
}

NBPStateEnumerator::NBPStatePairList* NBPStateEnumerator::pairEveryNode(
    const CPUTopology* topology, const NBPStateTable::NBPStateTableList* tables,
    const NBPState::NBPStateList* blanks)
{
    if (!topology)
        return nullptr;
    // Held by a unique_ptr so that the throw below frees the partial list.
    std::unique_ptr<NBPStatePairList> pairs(new NBPStatePairList);
    for (const Package* package : topology->packages()) {
        for (const Node* node : package->nodes) {
            NBPState* blank = findNBPStateForNode(blanks, node);
            NBPStateTable* table = findNBPStateTableForNode(tables, node);
            // A null node is reported as id 0.
            if (!blank || !table)
                throw NBPStateEnumeratorException::forNode(node ? node->id : 0);
            pairs->push_back(std::make_pair(blank, table));
        }
    }
    // release() hands the list to the caller; an empty one is freed and reported as null.
    return pairs->empty() ? nullptr : pairs.release();
}
