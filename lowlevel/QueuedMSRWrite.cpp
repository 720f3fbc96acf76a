/*
 * Passes an MSR write to the buffer calls made for writes; collecting is left to the base class,
 * which takes a status and no value.
 */
#include "lowlevel/QueuedMSRWrite.h"

#include "lowlevel/OSTransactionBuffer.h"

QueuedMSRWrite::QueuedMSRWrite(const CPU* cpu, uint32_t msr, uint64_t value,
                               uint32_t driverWord1, uint32_t driverWord2)
    : cpu(cpu), msr(msr), value(value), driverWord1(driverWord1), driverWord2(driverWord2)
{
}

bool QueuedMSRWrite::addTo(OSTransactionBuffer& buffer) const
{
    return buffer.addWrite(*this);
}

void QueuedMSRWrite::sizeIn(OSTransactionBuffer& buffer) const
{
    buffer.sizeWrite(*this);
}
