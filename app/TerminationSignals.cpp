#include "app/TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
const int HANDLED[] = {SIGINT, SIGTERM, SIGHUP};

// Written by the handler, which may do little else: the signal's number goes through the
// pipe to the event loop.
int s_pipe[2] = {-1, -1};
std::atomic<int> s_received{0};
}

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent),
      m_notifier(nullptr)
{
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, SIGNAL(activated(int)), this, SLOT(onReadable()));
    struct sigaction action = {};
    action.sa_handler = &TerminationSignals::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : HANDLED)
        sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    for (int number : HANDLED)
        std::signal(number, SIG_DFL);
    delete m_notifier;
    for (int& end : s_pipe) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

int TerminationSignals::received()
{
    return s_received.load();
}

void TerminationSignals::handle(int signal)
{
    int none = 0;
    if (!s_received.compare_exchange_strong(none, signal))
        ::_exit(128 + signal);
    const unsigned char number = static_cast<unsigned char>(signal);
    const ssize_t written = ::write(s_pipe[1], &number, 1);
    static_cast<void>(written);
}

void TerminationSignals::onReadable()
{
    unsigned char number = 0;
    while (::read(s_pipe[0], &number, 1) == 1)
        emit terminationRequested(number);
}
