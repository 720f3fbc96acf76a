#ifndef VANTREL_LOWLEVEL_QUEUEDTRANSACTIONS_H
#define VANTREL_LOWLEVEL_QUEUEDTRANSACTIONS_H

#include "lowlevel/QueuedMSRRead.h"

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <vector>

class OSTransactionBuffer;
class OSTransactionBuffer_win;
class QueuedMSRWrite;
class TransactionResult;

// MSR reads and writes for several CPUs, executed together in one driver request. The
// buffer is built on the first execution after an enqueue and sent again unchanged until
// the next enqueue. A queue belongs to one thread at a time.
class QueuedTransactions
{
public:
    typedef std::vector<boost::shared_ptr<QueuedTransaction> > Transactions;

    QueuedTransactions();
    ~QueuedTransactions();
    QueuedTransactions(const QueuedTransactions&) = delete;
    QueuedTransactions& operator=(const QueuedTransactions&) = delete;

    // Appends a copy of the transaction and returns the result attached to it.
    boost::shared_ptr<TransactionResult> enqueue(const QueuedMSRWrite& write);
    boost::shared_ptr<QueuedMSRRead::result> enqueue(const QueuedMSRRead& read);

    // True when the buffer was built, the driver call succeeded and every result was
    // collected; a request the driver reports as failed still leaves this true, so
    // callers also ask allSucceeded.
    bool execute(uint8_t option);
    // True when every transaction's status is success; true for an empty queue.
    bool allSucceeded() const;

    const Transactions& transactions() const { return m_transactions; }

private:
    boost::shared_ptr<OSTransactionBuffer> build() const;
    bool addAll(OSTransactionBuffer& buffer) const;
    bool collectAll(OSTransactionBuffer& buffer);

    Transactions m_transactions;
    bool m_dirty;
    boost::shared_ptr<OSTransactionBuffer> m_buffer;
};

#endif
