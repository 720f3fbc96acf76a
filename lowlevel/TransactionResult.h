#ifndef VANTREL_LOWLEVEL_TRANSACTIONRESULT_H
#define VANTREL_LOWLEVEL_TRANSACTIONRESULT_H

#include <cstdint>

// The outcome of one queued transaction, shared between the queue and the caller.
class TransactionResult
{
public:
    static constexpr int32_t NOT_EXECUTED = 0;
    static constexpr int32_t SUCCEEDED = 1;
    static constexpr int32_t FAILED = 2;

    TransactionResult();
    virtual ~TransactionResult();

    // NOT_EXECUTED until the queue has run, then SUCCEEDED or FAILED.
    int32_t status;
};

#endif
