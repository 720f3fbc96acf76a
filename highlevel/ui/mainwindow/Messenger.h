#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_MESSENGER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_MESSENGER_H

#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <deque>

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
        QMutexLocker lock(&m_mutex);
        while (m_queue.empty())
            m_notEmpty.wait(&m_mutex);
        T message = m_queue.front();
        m_queue.pop_front();
        return message;
    }

    virtual void send(const T& message)
    {
        {
            QMutexLocker lock(&m_mutex);
            m_queue.push_back(message);
            m_notEmpty.wakeOne();
        }
        notify();
    }

    virtual void notify() {}

protected:
    // A wait condition needs a plain mutex; nothing here locks it twice.
    QMutex m_mutex;
    QWaitCondition m_notEmpty;
    std::deque<T> m_queue;
};

#endif
