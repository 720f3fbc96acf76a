#ifndef LOWLEVEL_NODE_H
#define LOWLEVEL_NODE_H

#include <cstdint>
#include <vector>

class ComputeUnit;
class CPU;
class Package;

// One northbridge: PCI bus 0, device 18h + id.
class Node
{
public:
    Node();
    ~Node();

    // Northbridge functions live on bus 0, device 18h plus the node id.
    static constexpr uint8_t FIRST_DEVICE = 0x18;
    static constexpr uint8_t deviceOf(int nodeId) { return uint8_t(FIRST_DEVICE + nodeId); }
    uint8_t device() const { return deviceOf(id); }

    int id;
    int internalNodeNumber; // F3xE8[31:30] on processors with two nodes per package, else 0
    std::vector<CPU*> cpus; // sorted by APIC ID
    std::vector<ComputeUnit*> computeUnits; // in order of creation
    Package* package;

    static bool lessById(const Node* a, const Node* b);
    static bool lessByInternalNodeNumber(const Node* a, const Node* b);
};

#endif
