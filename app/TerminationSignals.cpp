#include "app/TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace
{
const int HANDLED[] = {SIGINT, SIGTERM, SIGHUP};
const char* const HOLD_CLOSE_VARIABLE = "VANTREL_TEST_HOLD_CLOSE";

// Written by the handler, which may do little else: the signal's number goes through the
// pipe to the event loop, which reads it. The counter becomes readable at the same time and is
// never read, so that every other waiter sees the signal too, however soon the event loop has
// taken its byte.
int s_pipe[2] = {-1, -1};
int s_signalled = -1;
std::atomic<int> s_received{0};
// When the first signal came, on the monotonic clock; 0 until the handler has noted it.
std::atomic<long long> s_firstAt{0};
static_assert(ATOMIC_INT_LOCK_FREE == 2 && ATOMIC_LLONG_LOCK_FREE == 2, "the handler needs lock-free atomics");

// A relay sends its signal to the process and again to its group (`timeout` does), microseconds
// apart: a signal this soon after the first is the same request to stop.
const long long SAME_REQUEST_NS = 1000LL * 1000 * 1000;

// Async-signal-safe: the handler reads the clock. Never 0, which means "not noted yet".
long long monotonicNow()
{
    struct timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ns = static_cast<long long>(now.tv_sec) * 1000 * 1000 * 1000 + now.tv_nsec;
    return ns > 0 ? ns : 1;
}
}

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent),
      m_notifier(nullptr)
{
    catchSignals();
    if (s_pipe[0] < 0)
        return;
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, SIGNAL(activated(int)), this, SLOT(onReadable()));
}

TerminationSignals::~TerminationSignals()
{
    for (int number : HANDLED)
        std::signal(number, SIG_DFL);
    delete m_notifier;
    for (int* end : {&s_pipe[0], &s_pipe[1], &s_signalled}) {
        if (*end >= 0)
            ::close(*end);
        *end = -1;
    }
}

void TerminationSignals::catchSignals()
{
    if (s_pipe[0] >= 0)
        return;
    s_signalled = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (s_signalled < 0)
        return;
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(s_signalled);
        s_signalled = -1;
        return;
    }
    struct sigaction action = {};
    action.sa_handler = &TerminationSignals::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : HANDLED)
        sigaction(number, &action, nullptr);
}

int TerminationSignals::received()
{
    return s_received.load();
}

int TerminationSignals::wakeDescriptor()
{
    return s_pipe[0] >= 0 ? s_signalled : -1;
}

void TerminationSignals::resetForTests()
{
    eventfd_t count = 0;
    if (s_signalled >= 0)
        ::eventfd_read(s_signalled, &count);
    s_received = 0;
    s_firstAt = 0;
}

void TerminationSignals::handle(int signal)
{
    // The interrupted code may be about to read errno: the writes below must not change it.
    const int saved = errno;
    const long long now = monotonicNow();
    int none = 0;
    if (!s_received.compare_exchange_strong(none, signal)) {
        // Not noted yet: this one interrupted the first one's handler, so it came with it.
        const long long first = s_firstAt.load();
        if (first != 0 && now - first >= SAME_REQUEST_NS)
            ::_exit(128 + signal);
        errno = saved;
        return;
    }
    s_firstAt.store(now);
    const uint64_t one = 1;
    const ssize_t counted = ::write(s_signalled, &one, sizeof one);
    static_cast<void>(counted);
    const unsigned char number = static_cast<unsigned char>(signal);
    const ssize_t written = ::write(s_pipe[1], &number, 1);
    static_cast<void>(written);
    errno = saved;
}

void TerminationSignals::onReadable()
{
    unsigned char number = 0;
    bool any = false;
    while (::read(s_pipe[0], &number, 1) == 1) {
        any = true;
        emit terminationRequested(number);
    }
    if (any)
        holdCloseForTest();
}

// The close has begun; only a signal that insists (see handle()) ends the process from here.
void TerminationSignals::holdCloseForTest()
{
    const char* hold = std::getenv(HOLD_CLOSE_VARIABLE);
    if (!hold || std::strcmp(hold, "1") != 0)
        return;
    const char line[] = "Close held until a second termination signal\n";
    const ssize_t written = ::write(2, line, sizeof line - 1);
    static_cast<void>(written);
    for (;;)
        ::pause();
}
