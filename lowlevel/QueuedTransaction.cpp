/*
 * Keeps results out of copying and provides the default way to collect, which takes a write's
 * status.
 */
#include "lowlevel/QueuedTransaction.h"

#include "lowlevel/OSTransactionBuffer.h"
#include "lowlevel/TransactionResult.h"

QueuedTransaction::QueuedTransaction() = default;

QueuedTransaction::QueuedTransaction(const QueuedTransaction&) {}

QueuedTransaction& QueuedTransaction::operator=(const QueuedTransaction& other)
{
    // Self-assignment keeps the result; any other assignment drops it, as it belonged to the old
    // request.
    if (this != &other)
        m_result.reset();
    return *this;
}

QueuedTransaction::~QueuedTransaction() = default;

bool QueuedTransaction::collectFrom(OSTransactionBuffer& buffer)
{
    return m_result && buffer.collectWrite(*m_result);
}
