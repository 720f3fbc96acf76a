/*
 * Keeps copies of register reads and writes and runs them as one batch. After an enqueue, execute
 * prepares a buffer in two passes, first sizing and allocating, then adding the transactions; it
 * then sends the buffer and collects the results in the same order. The result objects are shared
 * with the callers of enqueue, so a repeated execution updates what they already hold.
 */
#include "lowlevel/QueuedTransactions.h"

#include "lowlevel/OSTransactionBufferException_win.h"
#include "lowlevel/OSTransactionBuffer_win.h"
#include "lowlevel/QueuedMSRWrite.h"

QueuedTransactions::QueuedTransactions() : m_dirty(false) {}

QueuedTransactions::~QueuedTransactions() = default;

boost::shared_ptr<TransactionResult> QueuedTransactions::enqueue(const QueuedMSRWrite& write)
{
    // The copy comes without a result, so enqueuing one object twice gives two independent
    // results.
    boost::shared_ptr<QueuedMSRWrite> copy(new QueuedMSRWrite(write));
    boost::shared_ptr<TransactionResult> result(new TransactionResult());
    copy->attach(result);
    m_transactions.push_back(copy);
    m_dirty = true;
    return result;
}

boost::shared_ptr<QueuedMSRRead::result> QueuedTransactions::enqueue(const QueuedMSRRead& read)
{
    boost::shared_ptr<QueuedMSRRead> copy(new QueuedMSRRead(read));
    boost::shared_ptr<QueuedMSRRead::result> result(new QueuedMSRRead::result());
    copy->attach(result);
    m_transactions.push_back(copy);
    m_dirty = true;
    return result;
}

bool QueuedTransactions::execute(uint8_t option)
{
    if (m_dirty) {
        boost::shared_ptr<OSTransactionBuffer> buffer = build();
        if (!buffer)
            return false;
        m_buffer = buffer;
        // A buffer that could not take every transaction must never be sent half filled.
        if (!addAll(*m_buffer)) {
            // The dirty mark stays set, so the next execution builds afresh.
            m_buffer.reset();
            return false;
        }
        m_dirty = false;
    }
    // There is no buffer here when nothing was ever enqueued.
    if (!m_buffer)
        return false;
    if (!m_buffer->execute(option))
        return false;
    return collectAll(*m_buffer);
}

bool QueuedTransactions::allSucceeded() const
{
    for (const auto& transaction : m_transactions) {
        const auto& result = transaction->transactionResult();
        if (!result || result->status != TransactionResult::SUCCEEDED)
            return false;
    }
    return true;
}

boost::shared_ptr<OSTransactionBuffer> QueuedTransactions::build() const
{
    boost::shared_ptr<OSTransactionBuffer_win> buffer;
    try {
        buffer.reset(new OSTransactionBuffer_win());
    } catch (const OSTransactionBufferException_win&) {
        // A construction that throws is reported like a failed allocation, as an empty pointer.
        return boost::shared_ptr<OSTransactionBuffer>();
    }
    for (const auto& transaction : m_transactions)
        transaction->sizeIn(*buffer);
    if (!buffer->allocate())
        return boost::shared_ptr<OSTransactionBuffer>();
    return buffer;
}

bool QueuedTransactions::addAll(OSTransactionBuffer& buffer) const
{
    for (const auto& transaction : m_transactions)
        if (!transaction->addTo(buffer))
            return false;
    return true;
}

bool QueuedTransactions::collectAll(OSTransactionBuffer& buffer)
{
    // Stops at the first result that cannot be taken; those after it are left as they were.
    for (const auto& transaction : m_transactions)
        if (!transaction->collectFrom(buffer))
            return false;
    return true;
}
