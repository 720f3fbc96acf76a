#ifndef VANTREL_LOWLEVEL_QUEUEDMSRWRITE_H
#define VANTREL_LOWLEVEL_QUEUEDMSRWRITE_H

#include "lowlevel/QueuedTransaction.h"

#include <cstdint>

class CPU;

// A write of one MSR of one CPU, executed as part of a batch.
class QueuedMSRWrite : public QueuedTransaction
{
public:
    QueuedMSRWrite(const CPU* cpu, uint32_t msr, uint64_t value, uint32_t driverWord1 = 0,
                   uint32_t driverWord2 = 0);

    bool addTo(OSTransactionBuffer& buffer) const override;
    void sizeIn(OSTransactionBuffer& buffer) const override;

    const CPU* cpu;
    uint32_t msr;
    uint64_t value;
    uint32_t driverWord1;
    uint32_t driverWord2;
};

#endif
