// Batched MSR reads and writes: the buffer the queue builds, how the simulated driver runs
// it, and the results each caller gets back.

#include "tests/lowlevel/AccessorTestMachine.h"

#include "lowlevel/OSTransactionBufferException_win.h"
#include "lowlevel/OSTransactionBuffer_win.h"
#include "lowlevel/QueuedMSRRead.h"
#include "lowlevel/QueuedMSRWrite.h"
#include "lowlevel/QueuedTransactions.h"
#include "lowlevel/ToolsInterface.h"
#include "lowlevel/TransactionResult.h"

#include <gtest/gtest.h>

using namespace accessortest;

namespace {

// Each test gets a fresh simulated machine and the records of CPUs 0 to 3. A transaction keeps the
// pointer to the record it was given, so cpus has to outlive a queue that will still execute, and
// it must not grow after the constructor: a reallocation would leave those pointers dangling.
class Batch : public ::testing::Test
{
protected:
    Batch() : machine(profile())
    {
        for (int i = 0; i < 4; ++i)
            cpus.push_back(cpuRecord(i));
    }

    // The machine's log accumulates until clearRequests(), so a test that runs several queues on
    // one machine sees all their batches here unless it clears the log between them.
    std::vector<sim::DriverRequest> batches() const
    {
        return requestsOf(*machine, ToolsInterface::IOCTL_EXECUTE_BATCH);
    }

    // The request codes of a sent batch, in descriptor order.
    static std::vector<uint32_t> codesOf(const QByteArray& batch)
    {
        std::vector<uint32_t> codes;
        // The header is 6 bytes with the entry count at offset 2. Descriptors of 32 bytes follow
        // and hold their request code at +24, so the code of entry 1 is read at 6 + 32 + 24 = 62.
        const int count = fieldOf<uint16_t>(batch, 2);
        for (int i = 0; i < count; ++i)
            codes.push_back(fieldOf<uint32_t>(batch, 6 + 32 * i + 24));
        return codes;
    }

    sim::ScopedMachine machine;
    std::vector<CPU> cpus;
};

const uint32_t AFF = ToolsInterface::IOCTL_SET_AFFINITY;
const uint32_t RD = ToolsInterface::IOCTL_READ_MSR;
const uint32_t WR = ToolsInterface::IOCTL_WRITE_MSR;

// Two of the six transactions fail, the read on CPU 2 through an injected fault and the write to
// an absent register. execute() still returns true, because it reports the driver call and not the
// entries; the failures show in the individual statuses and in allSucceeded().
TEST_F(Batch, readsAndWritesOverSeveralCpusWithOneFailingEntry)
{
    machine->addFault(sim::Fault::msr(MSR_P0, sim::Access::Read, 2));
    QueuedTransactions queue;
    auto read0 = queue.enqueue(QueuedMSRRead(&cpus[0], MSR_P0));
    auto read1 = queue.enqueue(QueuedMSRRead(&cpus[1], MSR_P0));
    auto write1 = queue.enqueue(QueuedMSRWrite(&cpus[1], MSR_CONTROL, 0x1122334455667788ull));
    auto read2 = queue.enqueue(QueuedMSRRead(&cpus[2], MSR_P0));
    auto read3 = queue.enqueue(QueuedMSRRead(&cpus[3], MSR_P0));
    auto writeAbsent = queue.enqueue(QueuedMSRWrite(&cpus[3], MSR_ABSENT, 1));
    for (const auto& result : {read0->status, read1->status, write1->status, read2->status,
                               read3->status, writeAbsent->status})
        EXPECT_EQ(TransactionResult::NOT_EXECUTED, result);

    ASSERT_TRUE(queue.execute(0));

    EXPECT_EQ(TransactionResult::SUCCEEDED, read0->status);
    EXPECT_EQ(CPU_VALUE_BASE + 0, read0->value);
    EXPECT_EQ(TransactionResult::SUCCEEDED, read1->status);
    EXPECT_EQ(CPU_VALUE_BASE + 1, read1->value);
    EXPECT_EQ(TransactionResult::SUCCEEDED, write1->status);
    EXPECT_EQ(0x1122334455667788ull, machine->peekMsr(1, MSR_CONTROL));
    // The same register on CPU 0 stays zero, which proves that the write took effect on CPU 1
    // alone.
    EXPECT_EQ(0u, machine->peekMsr(0, MSR_CONTROL));
    EXPECT_EQ(TransactionResult::FAILED, read2->status);
    // A failed read leaves zero in the value, so a caller has to look at the status to tell it
    // from a register that holds zero.
    EXPECT_EQ(0u, read2->value);
    EXPECT_EQ(TransactionResult::SUCCEEDED, read3->status);
    EXPECT_EQ(CPU_VALUE_BASE + 3, read3->value);
    EXPECT_EQ(TransactionResult::FAILED, writeAbsent->status);
    EXPECT_FALSE(queue.allSucceeded());

    // One driver call; the thread has the process's mask afterwards.
    const auto sent = batches();
    ASSERT_EQ(1u, sent.size());
    // Six transactions become ten entries. An affinity entry is added where the CPU changes: CPU 1
    // has a read and a write behind one switch, and so has CPU 3, while CPUs 0 and 2 have a read
    // each.
    EXPECT_EQ((std::vector<uint32_t>{AFF, RD, AFF, RD, WR, AFF, RD, AFF, RD, WR}), codesOf(sent[0].in));
    EXPECT_EQ(machine->processMask(), machine->threadMask());
}

// The CPUs are enqueued out of order and each value carries its CPU's number, so CPU 3 must end up
// with 0x103. A missed or misplaced switch would leave a wrong value in at least one register.
TEST_F(Batch, everyEntryRunsOnItsOwnCpu)
{
    QueuedTransactions queue;
    for (int i : {3, 1, 2, 0})
        queue.enqueue(QueuedMSRWrite(&cpus[i], MSR_CONTROL, 0x100 + i));
    ASSERT_TRUE(queue.execute(0));
    ASSERT_TRUE(queue.allSucceeded());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(uint64_t(0x100 + i), machine->peekMsr(i, MSR_CONTROL));
}

TEST_F(Batch, layoutAndSizes)
{
    // An affinity entry costs 48 bytes, a 32-byte descriptor and a 16-byte record; an MSR entry
    // costs 52, with a record of 20. Two reads of one CPU thus take 6 + 48 + 52 + 52 = 158 bytes.
    // For CPUs 0, 1, 0 the size is 306: going back to CPU 0 needs a third switch, since
    // transactions keep their order and are not grouped by CPU.
    struct Case { const char* what; std::vector<int> cpusRead; uint32_t size; std::vector<uint32_t> codes; };
    const std::vector<Case> cases = {
        {"two reads of one CPU", {0, 0}, 6 + 48 + 52 + 52, {AFF, RD, RD}},
        {"APIC IDs 0, 1, 0", {0, 1, 0}, 6 + 3 * (48 + 52), {AFF, RD, AFF, RD, AFF, RD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one machine, so without this the second case would find two batches.
        machine->clearRequests();
        QueuedTransactions queue;
        for (int cpu : c.cpusRead)
            queue.enqueue(QueuedMSRRead(&cpus[cpu], MSR_P0));
        ASSERT_TRUE(queue.execute(0));
        const auto sent = batches();
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(int(c.size), sent[0].in.size());
        EXPECT_EQ(c.codes, codesOf(sent[0].in));
    }
}

TEST_F(Batch, recordsCarryTheProtocolFields)
{
    QueuedTransactions queue;
    queue.enqueue(QueuedMSRWrite(&cpus[2], MSR_CONTROL, 0xAABBCCDD00112233ull, 5, 9));
    // The argument of execute() travels in the header at offset 4.
    ASSERT_TRUE(queue.execute(7));
    const QByteArray batch = batches().at(0).in;
    EXPECT_EQ(0u, fieldOf<uint16_t>(batch, 0));
    EXPECT_EQ(2u, fieldOf<uint16_t>(batch, 2));
    EXPECT_EQ(7u, fieldOf<uint16_t>(batch, 4));
    // Two descriptors push the records to offset 70. The 16-byte affinity record comes first, with
    // its mask at +8, and the MSR record follows at 86.
    const int records = 6 + 2 * 32;
    EXPECT_EQ(16u, fieldOf<uint32_t>(batch, 6 + 8));
    EXPECT_EQ(uint64_t(1) << 2, fieldOf<uint64_t>(batch, records + 8)); // affinity mask
    EXPECT_EQ(20u, fieldOf<uint32_t>(batch, 6 + 32 + 8));
    EXPECT_EQ(MSR_CONTROL, fieldOf<uint32_t>(batch, records + 16));
    EXPECT_EQ(0xAABBCCDD00112233ull, fieldOf<uint64_t>(batch, records + 16 + 4));
    // The two driver words are stored in the reverse of their constructor order: 9, the last
    // argument, comes before 5.
    EXPECT_EQ(9u, fieldOf<uint32_t>(batch, records + 16 + 12)); // driverWord2
    EXPECT_EQ(5u, fieldOf<uint32_t>(batch, records + 16 + 16)); // driverWord1
}

// With nothing enqueued, execute() returns false without calling the driver, while allSucceeded()
// is true because no entry has failed. Neither answer can stand in for the other.
TEST_F(Batch, emptyQueueSendsNothing)
{
    QueuedTransactions queue;
    EXPECT_FALSE(queue.execute(0));
    EXPECT_TRUE(queue.allSucceeded());
    EXPECT_TRUE(batches().empty());
}

TEST_F(Batch, executingAgainResendsTheSameBufferUntilSomethingIsEnqueued)
{
    QueuedTransactions queue;
    auto read = queue.enqueue(QueuedMSRRead(&cpus[1], MSR_P0));
    queue.enqueue(QueuedMSRWrite(&cpus[2], MSR_CONTROL, 1));
    ASSERT_TRUE(queue.execute(0));
    machine->pokeMsr(1, MSR_P0, 0x42);
    ASSERT_TRUE(queue.execute(0));
    EXPECT_EQ(0x42u, read->value);
    queue.enqueue(QueuedMSRRead(&cpus[3], MSR_P0));
    ASSERT_TRUE(queue.execute(0));
    const auto sent = batches();
    ASSERT_EQ(3u, sent.size());
    // The register changed between the two runs, yet the bytes sent are identical. The later
    // enqueue adds a switch to CPU 3 and a read, so the third buffer grows from 206 to 306 bytes.
    EXPECT_EQ(sent[0].in, sent[1].in);
    EXPECT_NE(sent[1].in.size(), sent[2].in.size());
}

// A read that fails on a later execution must not report what it read the time before.
TEST_F(Batch, readThatFailsLaterReadsAsZeroNotAsItsLastValue)
{
    QueuedTransactions queue;
    auto read = queue.enqueue(QueuedMSRRead(&cpus[1], MSR_P0));
    ASSERT_TRUE(queue.execute(0));
    ASSERT_EQ(CPU_VALUE_BASE + 1, read->value);
    machine->addFault(sim::Fault::msr(MSR_P0, sim::Access::Read, 1));
    // The driver call itself succeeds again, and only the entry fails.
    ASSERT_TRUE(queue.execute(0));
    EXPECT_EQ(TransactionResult::FAILED, read->status);
    EXPECT_EQ(0u, read->value);
}

TEST_F(Batch, failedDriverCallKeepsThePreviousStatuses)
{
    QueuedTransactions queue;
    auto read = queue.enqueue(QueuedMSRRead(&cpus[1], MSR_P0));
    // The fault hits one request and is then used up, so the second execute() on the same queue
    // goes through.
    machine->addFault(sim::Fault::ioctl(ToolsInterface::IOCTL_EXECUTE_BATCH, sim::Fault::Once));
    EXPECT_FALSE(queue.execute(0));
    EXPECT_EQ(TransactionResult::NOT_EXECUTED, read->status);
    EXPECT_EQ(machine->processMask(), machine->threadMask());
    EXPECT_TRUE(queue.execute(0));
    EXPECT_EQ(TransactionResult::SUCCEEDED, read->status);
}

// The buffer's constructor throws when the driver cannot be opened. The queue turns that into a
// false return, so its callers need no handler, and it can be executed again once the device is
// back.
TEST_F(Batch, missingDriverYieldsNoBufferAndNoException)
{
    machine->setDriverDevices(0);
    try {
        OSTransactionBuffer_win buffer;
        ADD_FAILURE() << "no error";
    } catch (const OSTransactionBufferException_win& error) {
        EXPECT_STREQ("Could not open Tools Driver interace", error.what());
    }
    QueuedTransactions queue;
    auto read = queue.enqueue(QueuedMSRRead(&cpus[1], MSR_P0));
    EXPECT_FALSE(queue.execute(0));
    EXPECT_EQ(TransactionResult::NOT_EXECUTED, read->status);
    machine->setDriverDevices(1);
    EXPECT_TRUE(queue.execute(0)); // still dirty: the next execution builds the buffer
}

// A CPU the thread cannot be switched to must not turn into a switch to another CPU.
TEST_F(Batch, cpuOutsideTheAffinityMaskRefusesTheWholeBatch)
{
    // Index 64 has no bit in a 64-bit mask. On x86 a shift by 64 acts like a shift by 0, which
    // would select CPU 0 and overwrite its register with 2.
    CPU beyond = cpuRecord(64);
    QueuedTransactions queue;
    auto write0 = queue.enqueue(QueuedMSRWrite(&cpus[0], MSR_CONTROL, 1));
    queue.enqueue(QueuedMSRWrite(&beyond, MSR_CONTROL, 2));
    EXPECT_FALSE(queue.execute(0));
    // The refusal comes before the driver call, so the valid write to CPU 0 ahead of the bad entry
    // is not carried out either.
    EXPECT_TRUE(batches().empty());
    EXPECT_EQ(TransactionResult::NOT_EXECUTED, write0->status);
    EXPECT_EQ(0u, machine->peekMsr(0, MSR_CONTROL));
}

// A copy takes over the CPU pointer, the register and both driver words but not the attached
// result. Otherwise two transactions would report into one result object.
TEST(QueuedTransactionCopy, copyStartsWithoutResult)
{
    CPU cpu = cpuRecord(2);
    QueuedMSRRead read(&cpu, MSR_P0, 3, 4);
    read.attach(boost::shared_ptr<TransactionResult>(new QueuedMSRRead::result()));
    QueuedMSRRead copy(read);
    EXPECT_FALSE(copy.transactionResult());
    EXPECT_EQ(&cpu, copy.cpu);
    EXPECT_EQ(MSR_P0, copy.msr);
    EXPECT_EQ(3u, copy.driverWord1);
    EXPECT_EQ(4u, copy.driverWord2);
}

} // namespace
