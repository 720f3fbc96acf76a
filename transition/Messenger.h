#ifndef VANTREL_TRANSITION_MESSENGER_H
#define VANTREL_TRANSITION_MESSENGER_H

#include <condition_variable>
#include <deque>
#include <mutex>

// Channel from a worker thread to whoever shows its results. The base keeps a queue;
// subclasses replace send() to deliver elsewhere (as Qt events, for instance).
template <typename T>
class Messenger
{
public:
    Messenger() = default;
    Messenger(const Messenger&) = delete;
    Messenger& operator=(const Messenger&) = delete;
    virtual ~Messenger() = default;

    // The oldest queued message; blocks on a condition while the queue is empty.
    virtual T receive()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_notEmpty.wait(lock, [this] { return !m_queue.empty(); });
        T message = m_queue.front();
        m_queue.pop_front();
        return message;
    }

    virtual void send(const T& message)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(message);
            m_notEmpty.notify_one();
        }
        notify();
    }

    virtual void notify() {}

protected:
    // A wait condition needs a plain mutex; nothing here locks it twice.
    std::mutex m_mutex;
    std::condition_variable m_notEmpty;
    std::deque<T> m_queue;
};

#endif
