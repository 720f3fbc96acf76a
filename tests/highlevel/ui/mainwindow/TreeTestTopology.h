/*
 * Builds a complete machine tree in memory, so that code working on a CPUTopology can be tested
 * without hardware. The constructor walks packages, nodes and cores in nested loops, links each
 * object to its parent and enters it in the lists inherited from the base class. Those lists hold
 * plain pointers, while the private vectors own the objects and keep them alive as long as the
 * topology.
 */
#ifndef VANTREL_TESTS_HIGHLEVEL_UI_MAINWINDOW_TREETESTTOPOLOGY_H
#define VANTREL_TESTS_HIGHLEVEL_UI_MAINWINDOW_TREETESTTOPOLOGY_H

#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/ComputeUnit.h"
#include "lowlevel/Node.h"
#include "lowlevel/Package.h"

#include <memory>
#include <vector>

// A topology of a given shape, made by hand: packages of nodes of cores, optionally grouped
// into compute units of two. APIC IDs count up from 0 over the whole machine; node ids too.
class TreeTestTopology : public CPUTopology
{
public:
    // With (2, 1, 4, true), node 0 gets APIC IDs 0 to 3 and units 0 and 1, and node 1 gets APIC
    // IDs 4 to 7 and units 2 and 3.
    TreeTestTopology(int packages, int nodesPerPackage, int coresPerNode, bool computeUnits = false)
    {
        int apicId = 0;
        int nodeId = 0;
        int unitId = 0;
        for (int p = 0; p < packages; ++p) {
            Package* package = make(m_ownPackages);
            package->id = p;
            m_packages.push_back(package);
            for (int n = 0; n < nodesPerPackage; ++n) {
                Node* node = make(m_ownNodes);
                node->id = nodeId++;
                node->internalNodeNumber = n;
                node->package = package;
                package->nodes.push_back(node);
                m_nodes.push_back(node);
                for (int c = 0; c < coresPerNode; ++c) {
                    CPU* cpu = make(m_ownCPUs);
                    cpu->apicId = apicId;
                    // The increment sits here so that both numbers of a CPU are equal; coreId
                    // starts again at 0 in each node.
                    cpu->processorIndex = apicId++;
                    cpu->coreId = c;
                    cpu->node = node;
                    node->cpus.push_back(cpu);
                    m_cpus.push_back(cpu);
                    if (computeUnits) {
                        // An even core opens a unit and the odd core after it joins through
                        // back(). With an odd core count the last unit keeps a single CPU.
                        if (c % 2 == 0) {
                            ComputeUnit* unit = make(m_ownUnits);
                            unit->id = unitId++;
                            unit->index = c / 2;
                            unit->node = node;
                            node->computeUnits.push_back(unit);
                            m_computeUnits.push_back(unit);
                        }
                        ComputeUnit* unit = node->computeUnits.back();
                        unit->cpus.push_back(cpu);
                        cpu->computeUnit = unit;
                    }
                }
            }
        }
    }

private:
    template <class T>
    static T* make(std::vector<std::unique_ptr<T>>& owner)
    {
        // The object lives on the heap, so the returned pointer stays valid when the vector grows
        // and moves its elements.
        owner.emplace_back(new T);
        return owner.back().get();
    }

    std::vector<std::unique_ptr<Package>> m_ownPackages;
    std::vector<std::unique_ptr<Node>> m_ownNodes;
    std::vector<std::unique_ptr<ComputeUnit>> m_ownUnits;
    std::vector<std::unique_ptr<CPU>> m_ownCPUs;
};

#endif
