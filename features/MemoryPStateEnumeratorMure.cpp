/*
 * Walks every node of every package and pairs it with the blank state and the table that carry the
 * same node ID. One node without either ends the whole enumeration with an exception, so a
 * returned list covers all nodes. The single static object at the end registers itself for Mure.
 */
#include "features/MemoryPStateEnumeratorMure.h"

#include "features/MemoryPStateEnumeratorException.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/Package.h"

#include <iostream>
#include <memory>
#include <sstream>

namespace {

MemoryPState* blankFor(const MemoryPState::MemoryPStateList* blanks, const Node* node)
{
    if (!blanks)
        return nullptr;
    for (MemoryPState* blank : *blanks) {
        // Nodes are compared by ID, not by address, so the blank may refer to another Node object.
        if (blank && blank->node() && blank->node()->id == node->id)
            return blank;
    }
    return nullptr;
}

MemoryPStateTable* tableFor(const MemoryPStateTable::MemoryPStateTableList* tables, const Node* node)
{
    if (!tables)
        return nullptr;
    for (MemoryPStateTable* table : *tables) {
        // A table is known by the node of its first entry, so an empty one can match no node.
        if (table && !table->empty() && table->front()->node() && table->front()->node()->id == node->id)
            return table;
    }
    return nullptr;
}

MemoryPStateEnumeratorException missingTable(int nodeId)
{
    std::ostringstream text;
    // The ID is printed in hexadecimal: node 16 appears as 10h.
    text << "Could not find MemoryPState Table for Node (NodeID) " << std::hex << nodeId << "h";
    return MemoryPStateEnumeratorException(text.str());
}

} // namespace

MemoryPStateEnumeratorMure::MemoryPStateEnumeratorMure()
{
    registerFor(CPUFeatures::Mure);
}

MemoryPStateEnumerator::MemoryPStatePairList* MemoryPStateEnumeratorMure::enumerate(
    const CPUTopology* topology, const MemoryPStateTable::MemoryPStateTableList* tables,
    const MemoryPState::MemoryPStateList* blanks)
{
    std::cout << "Size of Memory PState Tables:" << (tables ? tables->size() : 0) << std::endl;
    if (!topology)
        return nullptr;
    // Frees the list if a later node throws.
    std::unique_ptr<MemoryPStatePairList> pairs(new MemoryPStatePairList);
    for (const Package* package : topology->packages()) {
        for (const Node* node : package->nodes) {
            MemoryPState* blank = blankFor(blanks, node);
            MemoryPStateTable* table = tableFor(tables, node);
            if (!blank || !table)
                throw missingTable(node->id);
            // The pair only borrows both pointers; the lists passed in keep them.
            pairs->push_back(std::make_pair(blank, table));
        }
    }
    // A topology without nodes gives null, and the empty list is freed.
    return pairs->empty() ? nullptr : pairs.release();
}

static MemoryPStateEnumeratorMure memoryPStateEnumeratorMure;
