#include "platform/sim/SimBatch.h"

#include "platform/sim/Machine.h"
#include "platform/sim/ToolsDevice.h"

#include <cstring>

namespace sim {

namespace {

// Batch layout: a 6-byte header (0, descriptor count, option), then 32-byte descriptors,
// each pointing at its record somewhere in the same buffer.
constexpr unsigned long HEADER_SIZE = 6;
constexpr unsigned long HEADER_COUNT = 2;
constexpr unsigned long DESCRIPTOR_SIZE = 32;
constexpr unsigned long DESCRIPTOR_ADDRESS = 0;
constexpr unsigned long DESCRIPTOR_IN_LENGTH = 8;
constexpr unsigned long DESCRIPTOR_OUT_LENGTH = 12;
constexpr unsigned long DESCRIPTOR_CODE = 24;
constexpr unsigned long DESCRIPTOR_RESULT = 28;
constexpr unsigned long AFFINITY_HANDLE = 0;
constexpr unsigned long AFFINITY_MASK = 8;
constexpr uint32_t RESULT_SUCCESS = 0;

template <class T>
T load(const unsigned char* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <class T>
void store(unsigned char* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

// The record a descriptor points at, or null when it does not lie wholly inside the
// buffer: the device never touches memory it was not given.
unsigned char* recordOf(unsigned char* buffer, unsigned long size, const unsigned char* descriptor)
{
    const uint64_t address = load<uint64_t>(descriptor + DESCRIPTOR_ADDRESS);
    const uint32_t inLength = load<uint32_t>(descriptor + DESCRIPTOR_IN_LENGTH);
    const uint32_t outLength = load<uint32_t>(descriptor + DESCRIPTOR_OUT_LENGTH);
    const uint64_t base = reinterpret_cast<uintptr_t>(buffer);
    if (address < base || inLength != outLength)
        return nullptr;
    const uint64_t offset = address - base;
    if (offset > size || inLength > size - offset)
        return nullptr;
    return buffer + offset;
}

bool setAffinity(Machine& machine, const unsigned char* record, uint32_t length)
{
    if (length != TOOLS_AFFINITY_RECORD)
        return false;
    if (load<uint64_t>(record + AFFINITY_HANDLE) != CURRENT_THREAD_PSEUDO_HANDLE)
        return false;
    return machine.setThreadMask(load<uint64_t>(record + AFFINITY_MASK)) != 0;
}

bool msrRequest(Machine& machine, uint32_t code, unsigned char* record, uint32_t length)
{
    if (length != TOOLS_MSR_RECORD)
        return false;
    uint8_t in[TOOLS_MSR_RECORD];
    uint8_t out[TOOLS_MSR_RECORD];
    std::memcpy(in, record, sizeof in);
    std::memcpy(out, record, sizeof out);
    uint32_t returned = 0;
    if (!machine.driverRequest(code, in, sizeof in, out, sizeof out, returned))
        return false;
    std::memcpy(record, out, sizeof out);
    return true;
}

bool executeEntry(Machine& machine, unsigned char* buffer, unsigned long size,
                  const unsigned char* descriptor)
{
    unsigned char* record = recordOf(buffer, size, descriptor);
    if (!record)
        return false;
    const uint32_t code = load<uint32_t>(descriptor + DESCRIPTOR_CODE);
    const uint32_t length = load<uint32_t>(descriptor + DESCRIPTOR_IN_LENGTH);
    switch (code) {
    case TOOLS_IOCTL_SET_AFFINITY:
        return setAffinity(machine, record, length);
    case TOOLS_IOCTL_READ_MSR:
    case TOOLS_IOCTL_WRITE_MSR:
        return msrRequest(machine, code, record, length);
    default:
        // A batch carries MSR and affinity requests only.
        return false;
    }
}

} // namespace

// Each entry runs in order on the calling thread, so an affinity entry moves the thread
// for the entries after it; the thread keeps the last affinity when the batch ends. A
// failing entry only marks its own result word.
bool executeBatch(Machine& machine, int callingCpu, unsigned char* buffer, unsigned long size)
{
    (void)callingCpu;
    if (!buffer || size < HEADER_SIZE)
        return false;
    const unsigned long count = load<uint16_t>(buffer + HEADER_COUNT);
    if (count > (size - HEADER_SIZE) / DESCRIPTOR_SIZE)
        return false;
    for (unsigned long i = 0; i < count; ++i) {
        unsigned char* descriptor = buffer + HEADER_SIZE + i * DESCRIPTOR_SIZE;
        const bool done = executeEntry(machine, buffer, size, descriptor);
        store<uint32_t>(descriptor + DESCRIPTOR_RESULT, done ? RESULT_SUCCESS : TOOLS_STATUS_FAILED);
    }
    return true;
}

} // namespace sim
