#ifndef VANTREL_LOWLEVEL_OSTRANSACTIONBUFFER_WIN_H
#define VANTREL_LOWLEVEL_OSTRANSACTIONBUFFER_WIN_H

#include "lowlevel/OSTransactionBuffer.h"

#include <cstdint>
#include <vector>

class CPU;
class ToolsInterface;

// The driver's batch buffer: a 6-byte header, one 32-byte descriptor per request and the
// request records they point at. An affinity request is put before an MSR request
// wherever the CPU changes from one transaction to the next, so the driver moves the
// calling thread itself between the requests.
class OSTransactionBuffer_win : public OSTransactionBuffer
{
public:
    static const uint32_t HEADER_SIZE = 6;
    static const uint32_t DESCRIPTOR_SIZE = 32;
    static const uint32_t MSR_RECORD_SIZE = 20;
    static const uint32_t AFFINITY_RECORD_SIZE = 16;

    // Opens a driver connection of its own; throws OSTransactionBufferException_win when
    // it cannot.
    OSTransactionBuffer_win();
    OSTransactionBuffer_win(const OSTransactionBuffer_win&) = delete;
    OSTransactionBuffer_win& operator=(const OSTransactionBuffer_win&) = delete;
    ~OSTransactionBuffer_win() override;

    void sizeRead(const QueuedMSRRead& read) override;
    void sizeWrite(const QueuedMSRWrite& write) override;
    // Allocates the sized buffer and writes its header; the transactions are added next.
    bool allocate();
    bool addRead(const QueuedMSRRead& read) override;
    bool addWrite(const QueuedMSRWrite& write) override;
    bool collectRead(QueuedMSRRead::result& result) override;
    bool collectWrite(TransactionResult& result) override;
    bool execute(uint8_t option) override;

    uint32_t size() const { return m_size; }
    uint32_t descriptorCount() const { return m_descriptors; }
    const std::vector<uint8_t>& bytes() const { return m_buffer; }

private:
    void sizeFor(const CPU* cpu);
    bool addMSR(const CPU* cpu, uint32_t code, uint32_t msr, uint64_t value,
                uint32_t driverWord1, uint32_t driverWord2);
    bool addAffinity(const CPU& cpu);
    void writeDescriptor(uint32_t code, uint32_t length);
    bool fits(uint32_t recordLength) const;
    bool collect(TransactionResult& result, uint64_t* value);
    void rewind();
    void clearReadValues();

    uint32_t m_size;
    uint32_t m_descriptorEnd;
    const CPU* m_lastCPU;
    std::vector<uint8_t> m_buffer;
    uint32_t m_descriptors;
    uint32_t m_descriptorCursor;
    uint32_t m_recordCursor;
    ToolsInterface* m_driver;
};

#endif
