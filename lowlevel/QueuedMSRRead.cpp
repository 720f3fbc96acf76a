/*
 * Passes an MSR read to the buffer calls made for reads, so a queue can size, add and collect its
 * transactions without knowing their kind.
 */
#include "lowlevel/QueuedMSRRead.h"

#include "lowlevel/OSTransactionBuffer.h"

QueuedMSRRead::result::result() : value(0) {}

QueuedMSRRead::QueuedMSRRead(const CPU* cpu, uint32_t msr, uint32_t driverWord1,
                             uint32_t driverWord2)
    : cpu(cpu), msr(msr), driverWord1(driverWord1), driverWord2(driverWord2)
{
}

bool QueuedMSRRead::addTo(OSTransactionBuffer& buffer) const
{
    return buffer.addRead(*this);
}

bool QueuedMSRRead::collectFrom(OSTransactionBuffer& buffer)
{
    // The queue attaches a read result to every read it holds.
    auto* readResult = dynamic_cast<QueuedMSRRead::result*>(transactionResult().get());
    // Without a result of the read type there is nowhere to put the value, so the buffer is not
    // asked.
    return readResult && buffer.collectRead(*readResult);
}

void QueuedMSRRead::sizeIn(OSTransactionBuffer& buffer) const
{
    buffer.sizeRead(*this);
}
