/*
 * Maps a device number, node id or CPU to one entry of a fixed array of mutexes.
 */
#include "pstates/NodeRegisterLock.h"

#include "lowlevel/CPU.h"
#include "lowlevel/Node.h"

#include <array>

namespace {
constexpr unsigned DEVICE_COUNT = 32;
}

std::mutex& NodeRegisterLock::forDevice(uint8_t device)
{
    static std::array<std::mutex, DEVICE_COUNT> locks;
    // The modulo keeps the index in range: device 18h (24) uses entry 24.
    return locks[device % DEVICE_COUNT];
}

std::mutex& NodeRegisterLock::forNode(int nodeId)
{
    return forDevice(Node::deviceOf(nodeId));
}

uint8_t NodeRegisterLock::deviceOf(const CPU* cpu)
{
    return cpu && cpu->node ? cpu->node->device() : Node::FIRST_DEVICE;
}
