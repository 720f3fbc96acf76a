#ifndef VANTREL_PSTATES_NODEREGISTERLOCK_H
#define VANTREL_PSTATES_NODEREGISTERLOCK_H

#include "lowlevel/Node.h"

#include <cstdint>
#include <mutex>

class CPU;

// One lock per northbridge device, serialising the read-modify-writes of a per-node
// register (D18F3xDC, D18F4x15C, D18F6x90, D18F5x170 and their kind) that several threads
// may make at once. A leaf among the program's own locks: take it last and hold it for one
// logical read-modify-write only (a boost model's lock handshake counts as one); while it is
// held nothing polls, sleeps, logs or takes another of the program's locks. The register
// accessors' own internal locks lie beneath it and may be taken inside it.
class NodeRegisterLock
{
public:
    // Node 0's device, 18h.
    static constexpr uint8_t NB_DEVICE_BASE = Node::FIRST_DEVICE;

    // The lock of a PCI device number (every device 0-31 has its own).
    static std::mutex& forDevice(uint8_t device);
    // The lock of the node's device, 18h + node id.
    static std::mutex& forNode(int nodeId);
    // The device number of the CPU's node; 18h for a CPU without a node.
    static uint8_t deviceOf(const CPU* cpu);
};

#endif
