/*
 * Pushes hand-made Windows messages through the native event filters of the current thread's event
 * dispatcher and counts the suspend() and resume() signals the listener emits in answer. The
 * fixture asks for the listener with a fresh owner as its parent, then attaches the spies. The
 * last test enters through the win32 platform function instead, and the same signals must come
 * out. An event dispatcher has to exist on the thread before a message is sent.
 */
#include "highlevel/ui/mainwindow/SuspendResumeListener.h"
#include "platform/win32/PowerBroadcast.h"

#include <QAbstractEventDispatcher>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace
{
bool deliver(unsigned int messageNumber, uintptr_t event)
{
    MSG message{};
    message.message = messageNumber;
    message.wParam = event;
    long result = 0;
    return QAbstractEventDispatcher::instance()->filterNativeEvent("windows_generic_MSG", &message, &result);
}

bool power(uintptr_t event)
{
    return deliver(WM_POWERBROADCAST, event);
}

class Listener : public ::testing::Test
{
protected:
    Listener()
        : owner(new QObject),
          listener(SuspendResumeListener::instance(owner.get())),
          suspended(listener, SIGNAL(suspend())),
          resumed(listener, SIGNAL(resume()))
    {
    }

    // Declared before the listener and the spies, because members are initialised in declaration
    // order and the listener needs its parent.
    std::unique_ptr<QObject> owner;
    SuspendResumeListener* listener;
    QSignalSpy suspended;
    QSignalSpy resumed;
};

TEST_F(Listener, OneSuspendAndOneResumePerSleep)
{
    // False means that no filter swallowed the message. The repeated suspend and the second resume
    // message find the state already changed, so they emit nothing.
    EXPECT_FALSE(power(PBT_APMSUSPEND));
    EXPECT_FALSE(power(PBT_APMSUSPEND));
    EXPECT_FALSE(power(PBT_APMRESUMEAUTOMATIC));
    EXPECT_FALSE(power(PBT_APMRESUMESUSPEND));
    EXPECT_EQ(1, suspended.count());
    EXPECT_EQ(1, resumed.count());
    power(PBT_APMSUSPEND);
    power(PBT_APMRESUMECRITICAL);
    EXPECT_EQ(2, suspended.count());
    EXPECT_EQ(2, resumed.count());
}

TEST_F(Listener, ResumeWithoutSuspendAndOtherMessagesPassThrough)
{
    power(PBT_APMRESUMEAUTOMATIC);
    power(10);  // another power event
    // Carries the wParam of a real suspend, so the message number alone must keep it out.
    deliver(0x0010, PBT_APMSUSPEND);  // not a power broadcast
    EXPECT_EQ(0, suspended.count());
    EXPECT_EQ(0, resumed.count());
    EXPECT_FALSE(listener->isSuspended());
}

TEST_F(Listener, OneInstanceUntilItIsDestroyed)
{
    QObject other;
    EXPECT_EQ(listener, SuspendResumeListener::instance(&other));
    // From here on the fixture's listener pointer dangles and must not be dereferenced.
    owner.reset();  // takes the listener with it
    std::unique_ptr<QObject> next(new QObject);
    SuspendResumeListener* fresh = SuspendResumeListener::instance(next.get());
    EXPECT_EQ(next.get(), fresh->parent());
    // The destroyed listener's filter is gone; the new one alone answers.
    QSignalSpy freshSuspended(fresh, SIGNAL(suspend()));
    power(PBT_APMSUSPEND);
    EXPECT_EQ(1, freshSuspended.count());
    next.reset();
}
}

// The platform layer delivers broadcasts the way the Windows event dispatcher does.
TEST_F(Listener, BroadcastsFromThePlatformLayerReachTheListener)
{
    ASSERT_TRUE(win32::deliverPowerBroadcast(PBT_APMSUSPEND));
    EXPECT_EQ(1, suspended.count());
    ASSERT_TRUE(win32::deliverPowerBroadcast(PBT_APMRESUMEAUTOMATIC));
    EXPECT_EQ(1, resumed.count());
}
