/*
 * Packs MSR reads and writes for several CPUs into one block of memory that the driver processes
 * in a single call. The block holds a header, then all descriptors, then all records, and an
 * affinity request is inserted wherever the CPU changes. The calls must run in order: size every
 * transaction, allocate, add the same transactions in the same sequence, execute, then collect in
 * that sequence. Two cursors, one for descriptors and one for records, advance together while
 * adding and again while collecting.
 */
#include "lowlevel/OSTransactionBuffer_win.h"

#include "lowlevel/CPU.h"
#include "lowlevel/MSRThreadPin.h"
#include "lowlevel/OSTransactionBufferException_win.h"
#include "lowlevel/QueuedMSRWrite.h"
#include "lowlevel/ToolsInterface.h"
#include "lowlevel/TransactionResult.h"
#include "platform/win32/Win32.h"

#include <cstring>
#include <new>

namespace {
// Header fields.
const uint32_t HEADER_COUNT = 2;
const uint32_t HEADER_OPTION = 4;

// Descriptor fields.
const uint32_t DESCRIPTOR_ADDRESS = 0;
const uint32_t DESCRIPTOR_IN_LENGTH = 8;
const uint32_t DESCRIPTOR_OUT_LENGTH = 12;
const uint32_t DESCRIPTOR_ZERO = 20;
const uint32_t DESCRIPTOR_CODE = 24;
const uint32_t DESCRIPTOR_RESULT = 28;
const uint32_t RESULT_SUCCESS = 0;

// Record fields.
const uint32_t MSR_NUMBER = 0;
// The 64-bit value starts at offset 4, so it is not naturally aligned within the record.
const uint32_t MSR_VALUE = 4;
const uint32_t MSR_DRIVER_WORD_2 = 12;
const uint32_t MSR_DRIVER_WORD_1 = 16;
const uint32_t AFFINITY_THREAD = 0;
const uint32_t AFFINITY_MASK = 8;

const uint32_t MSR_REQUEST_SIZE = OSTransactionBuffer_win::DESCRIPTOR_SIZE
    + OSTransactionBuffer_win::MSR_RECORD_SIZE;
const uint32_t AFFINITY_REQUEST_SIZE = OSTransactionBuffer_win::DESCRIPTOR_SIZE
    + OSTransactionBuffer_win::AFFINITY_RECORD_SIZE;

// Copies bytes instead of casting the pointer, because fields may be unaligned. The offset is not
// checked here; the add methods call fits first.
template <class T>
void store(std::vector<uint8_t>& buffer, uint32_t offset, T value)
{
    std::memcpy(buffer.data() + offset, &value, sizeof value);
}

template <class T>
T load(const std::vector<uint8_t>& buffer, uint32_t offset)
{
    T value;
    std::memcpy(&value, buffer.data() + offset, sizeof value);
    return value;
}

// Null equals nothing, not even null, so the first transaction after m_lastCPU is cleared always
// counts as a CPU change.
bool sameCPU(const CPU* a, const CPU* b)
{
    return a && b && a->apicId == b->apicId;
}
}

OSTransactionBuffer_win::OSTransactionBuffer_win()
    : m_size(HEADER_SIZE), m_descriptorEnd(HEADER_SIZE), m_lastCPU(nullptr), m_descriptors(0),
      m_descriptorCursor(HEADER_SIZE), m_recordCursor(HEADER_SIZE),
      m_driver(new (std::nothrow) ToolsInterface())
{
    if (!m_driver || !m_driver->open()) {
        // The destructor does not run when a constructor throws, so the client has to be deleted
        // here.
        delete m_driver;
        throw OSTransactionBufferException_win();
    }
}

OSTransactionBuffer_win::~OSTransactionBuffer_win()
{
    m_driver->close();
    delete m_driver;
}

// Counts the space for one transaction, plus an affinity request when the CPU differs from the
// previous one. Reads for CPUs A, A, B need two affinity and three MSR requests, five descriptors
// in all; for A, B, A it would be six.
void OSTransactionBuffer_win::sizeFor(const CPU* cpu)
{
    if (!sameCPU(cpu, m_lastCPU)) {
        m_size += AFFINITY_REQUEST_SIZE;
        m_descriptorEnd += DESCRIPTOR_SIZE;
        ++m_descriptors;
    }
    m_lastCPU = cpu;
    m_size += MSR_REQUEST_SIZE;
    m_descriptorEnd += DESCRIPTOR_SIZE;
    ++m_descriptors;
}

void OSTransactionBuffer_win::sizeRead(const QueuedMSRRead& read)
{
    sizeFor(read.cpu);
}

void OSTransactionBuffer_win::sizeWrite(const QueuedMSRWrite& write)
{
    sizeFor(write.cpu);
}

bool OSTransactionBuffer_win::allocate()
{
    // The header counts descriptors in 16 bits.
    if (m_descriptors > 0xFFFF)
        return false;
    try {
        m_buffer.assign(m_size, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    store<uint16_t>(m_buffer, HEADER_COUNT, uint16_t(m_descriptors));
    // Adding must start from the same state as sizing did, otherwise the first affinity request
    // would be left out and the layout would no longer match the counted sizes.
    m_lastCPU = nullptr;
    rewind();
    return true;
}

// Sets both cursors back to the first request. Records begin where the descriptor area ends, which
// is known only once sizing is complete.
void OSTransactionBuffer_win::rewind()
{
    m_descriptorCursor = HEADER_SIZE;
    m_recordCursor = m_descriptorEnd;
}

// Asks for room in both areas: a free descriptor slot before the records begin, and enough bytes
// for the record before the buffer ends.
bool OSTransactionBuffer_win::fits(uint32_t recordLength) const
{
    return m_descriptorCursor + DESCRIPTOR_SIZE <= m_descriptorEnd
        && m_recordCursor + recordLength <= m_buffer.size();
}

// Fills the descriptor at the cursor but moves neither cursor; the caller writes the record at
// m_recordCursor and then advances both.
void OSTransactionBuffer_win::writeDescriptor(uint32_t code, uint32_t length)
{
    const uint32_t at = m_descriptorCursor;
    // The descriptor holds an absolute address inside m_buffer, so the buffer must not be resized
    // or moved once requests have been added.
    store<uint64_t>(m_buffer, at + DESCRIPTOR_ADDRESS,
                    uint64_t(reinterpret_cast<uintptr_t>(m_buffer.data() + m_recordCursor)));
    store<uint32_t>(m_buffer, at + DESCRIPTOR_IN_LENGTH, length);
    // One record serves as input and output, which is why both lengths are equal and collect finds
    // a read's value in the record that was sent.
    store<uint32_t>(m_buffer, at + DESCRIPTOR_OUT_LENGTH, length);
    store<uint32_t>(m_buffer, at + DESCRIPTOR_ZERO, 0);
    store<uint32_t>(m_buffer, at + DESCRIPTOR_CODE, code);
}

bool OSTransactionBuffer_win::addAffinity(const CPU& cpu)
{
    // A processor outside the 64-bit mask cannot be switched to; the batch is refused
    // rather than sent to another processor.
    const uint64_t mask = MSRThreadPin::maskOf(cpu);
    if (mask == 0 || !fits(AFFINITY_RECORD_SIZE))
        return false;
    writeDescriptor(ToolsInterface::IOCTL_SET_AFFINITY, AFFINITY_RECORD_SIZE);
    store<uint64_t>(m_buffer, m_recordCursor + AFFINITY_THREAD,
                    uint64_t(reinterpret_cast<uintptr_t>(GetCurrentThread())));
    store<uint64_t>(m_buffer, m_recordCursor + AFFINITY_MASK, mask);
    m_descriptorCursor += DESCRIPTOR_SIZE;
    m_recordCursor += AFFINITY_RECORD_SIZE;
    // Following requests for the same CPU then need no switch of their own.
    m_lastCPU = &cpu;
    return true;
}

bool OSTransactionBuffer_win::addMSR(const CPU* cpu, uint32_t code, uint32_t msr, uint64_t value,
                                     uint32_t driverWord1, uint32_t driverWord2)
{
    if (!cpu || m_buffer.empty())
        return false;
    // The switch has to precede the MSR request, since it decides which processor the request runs
    // on.
    if (!sameCPU(cpu, m_lastCPU) && !addAffinity(*cpu))
        return false;
    if (!fits(MSR_RECORD_SIZE))
        return false;
    writeDescriptor(code, MSR_RECORD_SIZE);
    store<uint32_t>(m_buffer, m_recordCursor + MSR_NUMBER, msr);
    store<uint64_t>(m_buffer, m_recordCursor + MSR_VALUE, value);
    store<uint32_t>(m_buffer, m_recordCursor + MSR_DRIVER_WORD_2, driverWord2);
    store<uint32_t>(m_buffer, m_recordCursor + MSR_DRIVER_WORD_1, driverWord1);
    m_descriptorCursor += DESCRIPTOR_SIZE;
    m_recordCursor += MSR_RECORD_SIZE;
    return true;
}

bool OSTransactionBuffer_win::addRead(const QueuedMSRRead& read)
{
    // A read uses the same record layout as a write, with 0 in the value field.
    return addMSR(read.cpu, ToolsInterface::IOCTL_READ_MSR, read.msr, 0, read.driverWord1,
                  read.driverWord2);
}

bool OSTransactionBuffer_win::addWrite(const QueuedMSRWrite& write)
{
    return addMSR(write.cpu, ToolsInterface::IOCTL_WRITE_MSR, write.msr, write.value,
                  write.driverWord1, write.driverWord2);
}

bool OSTransactionBuffer_win::execute(uint8_t option)
{
    if (m_buffer.empty())
        return false;
    store<uint16_t>(m_buffer, HEADER_OPTION, option);
    // Together with the rewind below, this lets a filled buffer be executed more than once.
    clearReadValues();
    // Without the process mask the thread could not be given its affinity back.
    const uint64_t processMask = processAffinityMask();
    if (processMask == 0)
        return false;
    const bool sent = m_driver->executeBatch(m_buffer.data(), uint32_t(m_buffer.size()));
    // The affinity requests inside the batch have moved the thread.
    setThreadAffinity(processMask);
    // Moves the cursors from the end of the batch to its start, so that collecting begins with the
    // first transaction.
    rewind();
    return sent;
}

void OSTransactionBuffer_win::clearReadValues()
{
    // A read sends 0 in its value field; what the driver wrote there on the previous
    // execution must not travel again.
    uint32_t record = m_descriptorEnd;
    // Records have two different lengths, so the position of each one is found by walking the
    // descriptors from the start and adding up lengths by code. Write records are stepped over
    // with their value kept, as it is still needed.
    for (uint32_t descriptor = HEADER_SIZE; descriptor < m_descriptorEnd; descriptor += DESCRIPTOR_SIZE) {
        const uint32_t code = load<uint32_t>(m_buffer, descriptor + DESCRIPTOR_CODE);
        if (code == ToolsInterface::IOCTL_SET_AFFINITY) {
            record += AFFINITY_RECORD_SIZE;
            continue;
        }
        if (code == ToolsInterface::IOCTL_READ_MSR)
            store<uint64_t>(m_buffer, record + MSR_VALUE, 0);
        record += MSR_RECORD_SIZE;
    }
}

// Takes the next MSR result in queue order and moves past it; false means that no transaction is
// left.
bool OSTransactionBuffer_win::collect(TransactionResult& result, uint64_t* value)
{
    // Affinity requests were inserted by addMSR, not queued by the caller, so one is skipped
    // without producing a result. A single check is enough, because at most one is placed before
    // each MSR request.
    if (m_descriptorCursor + DESCRIPTOR_SIZE <= m_descriptorEnd
        && load<uint32_t>(m_buffer, m_descriptorCursor + DESCRIPTOR_CODE)
            == ToolsInterface::IOCTL_SET_AFFINITY) {
        m_descriptorCursor += DESCRIPTOR_SIZE;
        m_recordCursor += AFFINITY_RECORD_SIZE;
    }
    if (!fits(MSR_RECORD_SIZE))
        return false;
    const bool succeeded =
        load<uint32_t>(m_buffer, m_descriptorCursor + DESCRIPTOR_RESULT) == RESULT_SUCCESS;
    result.status = succeeded ? TransactionResult::SUCCEEDED : TransactionResult::FAILED;
    // A failed read is never a value: it reads as 0, not as what the record last held.
    if (value)
        *value = succeeded ? load<uint64_t>(m_buffer, m_recordCursor + MSR_VALUE) : 0;
    m_descriptorCursor += DESCRIPTOR_SIZE;
    m_recordCursor += MSR_RECORD_SIZE;
    return true;
}

bool OSTransactionBuffer_win::collectRead(QueuedMSRRead::result& result)
{
    return collect(result, &result.value);
}

bool OSTransactionBuffer_win::collectWrite(TransactionResult& result)
{
    // A write has only a status to report, so no value is requested.
    return collect(result, nullptr);
}
