#ifndef VANTREL_HIGHLEVEL_UI_MAINWINDOW_EVENTMESSENGER_H
#define VANTREL_HIGHLEVEL_UI_MAINWINDOW_EVENTMESSENGER_H

#include "highlevel/ui/mainwindow/HandOver.h"
#include "transition/Messenger.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

// Delivers each message as a posted Qt event to a receiver living on the GUI thread, so
// a worker thread never touches a widget. send() takes no lock and may be called from
// any thread; Qt hands the events to the receiver's customEvent in posting order and
// deletes them after delivery. The event is written by the sending thread and read (and
// deleted) by the GUI thread; Qt's event queue orders the two, and the event marks that
// hand-over so that ThreadSanitizer sees it too.
template <typename T>
class EventMessenger : public Messenger<T>
{
public:
    static constexpr QEvent::Type MESSAGE_EVENT = QEvent::User;  // type 1000

    class MessageEvent : public QEvent
    {
    public:
        explicit MessageEvent(const T& message)
            : QEvent(MESSAGE_EVENT), m_message(message)
        {
            handOver(static_cast<QEvent*>(this));
        }
        // An event may be deleted undelivered, when its receiver goes first.
        ~MessageEvent() override { takeOver(static_cast<QEvent*>(this)); }

        const T& message() const { return m_message; }

    private:
        T m_message;
    };

    // The message an event carries, or null when the event is not one of these. The
    // receiver's customEvent calls it before it reads the event at all.
    static const T* messageOf(QEvent* event)
    {
        takeOver(event);
        if (event->type() != MESSAGE_EVENT)
            return nullptr;
        const MessageEvent* messageEvent = dynamic_cast<const MessageEvent*>(event);
        return messageEvent ? &messageEvent->message() : nullptr;
    }

    // The receiver is not owned; it must outlive every event posted to it.
    explicit EventMessenger(QObject* receiver)
        : m_receiver(receiver)
    {
    }

    void send(const T& message) override
    {
        MessageEvent* event = new MessageEvent(message);
        QtQueueScope queue;
        QCoreApplication::postEvent(m_receiver, event);
    }

private:
    QObject* m_receiver;
};

#endif
