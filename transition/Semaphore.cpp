/*
 * Keeps a count under a mutex: acquire sleeps until it is positive and takes one, release adds one
 * and wakes a waiter.
 */
#include "transition/Semaphore.h"

Semaphore::Semaphore(int resources)
    : m_resources(resources)
{
}

void Semaphore::acquire()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is rechecked after each wake-up, including spurious ones.
    m_condition.wait(lock, [this] { return m_resources > 0; });
    --m_resources;
}

void Semaphore::release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_resources;
    }
    m_condition.notify_one();
}

int Semaphore::available() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_resources;
}
