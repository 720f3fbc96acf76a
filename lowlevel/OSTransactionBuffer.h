#ifndef VANTREL_LOWLEVEL_OSTRANSACTIONBUFFER_H
#define VANTREL_LOWLEVEL_OSTRANSACTIONBUFFER_H

#include "lowlevel/QueuedMSRRead.h"

#include <cstdint>

class QueuedMSRWrite;
class TransactionResult;

// A batch of MSR requests sent to the driver in one call. Transactions are sized first,
// then added in queue order, executed, and collected in the same order.
class OSTransactionBuffer
{
public:
    virtual ~OSTransactionBuffer();

    virtual void sizeRead(const QueuedMSRRead& read) = 0;
    virtual void sizeWrite(const QueuedMSRWrite& write) = 0;
    virtual bool addRead(const QueuedMSRRead& read) = 0;
    virtual bool addWrite(const QueuedMSRWrite& write) = 0;
    virtual bool collectRead(QueuedMSRRead::result& result) = 0;
    virtual bool collectWrite(TransactionResult& result) = 0;
    virtual bool execute(uint8_t option) = 0;
};

#endif
