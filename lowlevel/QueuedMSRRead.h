#ifndef VANTREL_LOWLEVEL_QUEUEDMSRREAD_H
#define VANTREL_LOWLEVEL_QUEUEDMSRREAD_H

#include "lowlevel/QueuedTransaction.h"
#include "lowlevel/TransactionResult.h"

#include <cstdint>

class CPU;

// A read of one MSR of one CPU, executed as part of a batch.
class QueuedMSRRead : public QueuedTransaction
{
public:
    // The status and the value read (0 until collected).
    class result : public TransactionResult
    {
    public:
        result();
        uint64_t value;
    };

    QueuedMSRRead(const CPU* cpu, uint32_t msr, uint32_t driverWord1 = 0,
                  uint32_t driverWord2 = 0);

    bool addTo(OSTransactionBuffer& buffer) const override;
    bool collectFrom(OSTransactionBuffer& buffer) override;
    void sizeIn(OSTransactionBuffer& buffer) const override;

    const CPU* cpu;
    uint32_t msr;
    uint32_t driverWord1;
    uint32_t driverWord2;
};

#endif
