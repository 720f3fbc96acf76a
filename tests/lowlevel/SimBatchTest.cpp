// The simulated driver's side of a batch: hand-made batch buffers, including malformed ones,
// sent through the driver client. A bad entry fails alone; a bad buffer fails the request;
// nothing outside the buffer is ever touched.

#include "tests/lowlevel/AccessorTestMachine.h"

#include "lowlevel/ToolsInterface.h"

#include <gtest/gtest.h>

#include <functional>

using namespace accessortest;

namespace {

// Builds a batch of MSR reads (one per CPU, each after an affinity request) by hand.
class HandBatch
{
public:
    // For every CPU there are two entries, a switch and a read, which take 100 bytes together.
    // With CPUs {2, 0, 3} the count is 6, the records start at 6 + 192 = 198 and the buffer has
    // 306 bytes. The descriptors hold absolute addresses into m_bytes, so the vector must not be
    // resized and the object must not be copied after this.
    explicit HandBatch(const std::vector<int>& cpus)
        : m_count(uint16_t(cpus.size() * 2)), m_bytes(6 + cpus.size() * (48 + 52), 0)
    {
        put<uint16_t>(2, m_count);
        uint32_t record = 6 + 32u * m_count;
        for (size_t i = 0; i < cpus.size(); ++i) {
            describe(2 * i, ToolsInterface::IOCTL_SET_AFFINITY, record, 16);
            // An affinity record is the thread handle followed by the mask. The handle has to be
            // that of the current thread for the entry to be accepted.
            put<uint64_t>(record, uint64_t(reinterpret_cast<uintptr_t>(GetCurrentThread())));
            put<uint64_t>(record + 8, uint64_t(1) << cpus[i]);
            record += 16;
            describe(2 * i + 1, ToolsInterface::IOCTL_READ_MSR, record, 20);
            put<uint32_t>(record, MSR_P0);
            record += 20;
        }
    }

    uint32_t descriptor(size_t index) const { return uint32_t(6 + 32 * index); }
    uint32_t result(size_t index) const { return get<uint32_t>(descriptor(index) + 28); }
    uint64_t recordAddress(size_t index) const { return get<uint64_t>(descriptor(index)); }
    uint64_t valueOfRead(size_t index) const
    {
        // The descriptor's absolute address is turned back into an offset; the value follows the
        // 4-byte register number. The index must be that of a read, which here means an odd one.
        return get<uint64_t>(uint32_t(recordAddress(index) - base()) + 4);
    }
    uint64_t base() const { return uint64_t(reinterpret_cast<uintptr_t>(m_bytes.data())); }

    template <class T>
    void put(uint32_t offset, T value) { std::memcpy(m_bytes.data() + offset, &value, sizeof value); }
    template <class T>
    T get(uint32_t offset) const
    {
        T value;
        std::memcpy(&value, m_bytes.data() + offset, sizeof value);
        return value;
    }

    // A size of 0 stands for the whole buffer. Another size tells the driver about fewer bytes
    // than there are, which is how a truncated batch is made.
    bool send(uint32_t size = 0)
    {
        ToolsInterface driver;
        return driver.open() && driver.executeBatch(m_bytes.data(), size ? size : uint32_t(m_bytes.size()));
    }

private:
    void describe(size_t index, uint32_t code, uint32_t record, uint32_t length)
    {
        const uint32_t at = descriptor(index);
        put<uint64_t>(at, base() + record);
        // The record serves as input and output, so its length is written for both.
        put<uint32_t>(at + 8, length);
        put<uint32_t>(at + 12, length);
        put<uint32_t>(at + 24, code);
        put<uint32_t>(at + 28, 0xFFFFFFFF); // the driver must overwrite it
    }

    uint16_t m_count;
    std::vector<uint8_t> m_bytes;
};

TEST(SimBatch, runsEachEntryOnTheCpuItsAffinityEntryChose)
{
    sim::ScopedMachine machine(profile());
    HandBatch batch({2, 0, 3});
    ASSERT_TRUE(batch.send());
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(0u, batch.result(i)) << i;
    // Reads are at the odd indexes, and each value names the CPU it came from: CPU 2, then 0, then
    // 3.
    EXPECT_EQ(CPU_VALUE_BASE + 2, batch.valueOfRead(1));
    EXPECT_EQ(CPU_VALUE_BASE + 0, batch.valueOfRead(3));
    EXPECT_EQ(CPU_VALUE_BASE + 3, batch.valueOfRead(5));
}

// Entries 0 and 1 belong to CPU 1, entries 2 and 3 to CPU 2. Each case spoils one field of entry 0
// or 1 and expects that entry alone to report an error. The buffer is 206 bytes long, so the
// record moved to offset 6 + 128 + 90 = 224 lies beyond its end.
TEST(SimBatch, badEntriesFailAloneAndTouchNothingOutsideTheBuffer)
{
    struct Case { const char* what; std::function<void(HandBatch&)> spoil; size_t failing; };
    const std::vector<Case> cases = {
        {"record before the buffer", [](HandBatch& b) { b.put<uint64_t>(b.descriptor(1), b.base() - 64); }, 1},
        {"record past the end", [](HandBatch& b) { b.put<uint64_t>(b.descriptor(1), b.base() + 6 + 4 * 32 + 90); }, 1},
        {"wild address", [](HandBatch& b) { b.put<uint64_t>(b.descriptor(1), 0x10); }, 1},
        {"MSR record of the wrong length", [](HandBatch& b) { b.put<uint32_t>(b.descriptor(1) + 8, 16); }, 1},
        {"request a batch may not carry", [](HandBatch& b) {
             b.put<uint32_t>(b.descriptor(1) + 24, ToolsInterface::IOCTL_READ_PORT); }, 1},
        {"nested batch", [](HandBatch& b) {
             b.put<uint32_t>(b.descriptor(1) + 24, ToolsInterface::IOCTL_EXECUTE_BATCH); }, 1},
        {"affinity for another thread", [](HandBatch& b) {
             b.put<uint64_t>(uint32_t(b.recordAddress(0) - b.base()), 0x1234); }, 0},
        {"affinity outside the process mask", [](HandBatch& b) {
             b.put<uint64_t>(uint32_t(b.recordAddress(0) - b.base()) + 8, uint64_t(1) << 40); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::ScopedMachine machine(profile());
        HandBatch batch({1, 2});
        c.spoil(batch);
        ASSERT_TRUE(batch.send());
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(i == c.failing ? 1u : 0u, batch.result(i) != 0 ? 1u : 0u) << i;
        // The batch carries on after the bad entry: the second switch and its read still work. The
        // value of read 1 is not compared, since after a failed switch it may come from another
        // CPU.
        EXPECT_EQ(CPU_VALUE_BASE + 2, batch.valueOfRead(3));
    }
}

TEST(SimBatch, bufferThatCannotHoldItsDescriptorsFailsAsAWhole)
{
    sim::ScopedMachine machine(profile());
    HandBatch tooMany({1});
    // 200 descriptors would need 6 + 6400 bytes, but the buffer has 106.
    tooMany.put<uint16_t>(2, 200);
    EXPECT_FALSE(tooMany.send());
    HandBatch truncated({1});
    // Five bytes do not even cover the 6-byte header.
    EXPECT_FALSE(truncated.send(5));
    EXPECT_EQ(0u, machine->peekMsr(1, MSR_CONTROL));
}

} // namespace
