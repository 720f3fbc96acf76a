#ifndef VANTREL_LOWLEVEL_QUEUEDTRANSACTION_H
#define VANTREL_LOWLEVEL_QUEUEDTRANSACTION_H

#include <boost/shared_ptr.hpp>

class OSTransactionBuffer;
class TransactionResult;

// One request of a batch. Its result stays empty until a queue attaches one.
class QueuedTransaction
{
public:
    QueuedTransaction();
    // A copy starts without a result.
    QueuedTransaction(const QueuedTransaction& other);
    QueuedTransaction& operator=(const QueuedTransaction& other);
    virtual ~QueuedTransaction();

    virtual bool addTo(OSTransactionBuffer& buffer) const = 0;
    // Takes the status of the executed request into the result.
    virtual bool collectFrom(OSTransactionBuffer& buffer);
    virtual void sizeIn(OSTransactionBuffer& buffer) const = 0;

    const boost::shared_ptr<TransactionResult>& transactionResult() const { return m_result; }
    void attach(const boost::shared_ptr<TransactionResult>& result) { m_result = result; }

private:
    boost::shared_ptr<TransactionResult> m_result;
};

#endif
