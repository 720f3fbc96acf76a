// One termination signal reaches every waiter: the window's event loop and a read that waits
// for a pipe's writer in another thread (a reconsolidation) both hear it, whichever thread the
// signal interrupts and whoever looks first.

#include "app/InputFile.h"
#include "app/TerminationSignals.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const int ROUNDS = 25;
// Bounds that only a missed signal reaches; nothing waits for them to pass.
const std::chrono::seconds HANG_BOUND(20);
const int EVENT_BOUND_MS = 20000;

enum Receiver { GuiThread, WaitingThread };

// Whether the thread sleeps in the kernel, as the waiter does in its poll; false once it is gone.
bool sleeping(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const std::string::size_type name = line.rfind(')');
    return name != std::string::npos && line.compare(name, 3, ") S") == 0;
}

class TerminationSignalsTest : public ::testing::TestWithParam<Receiver>
{
protected:
    void TearDown() override { TerminationSignals::resetForTests(); }

    // A named pipe with a writer that never writes, and the path read from it.
    std::string silentPipe()
    {
        const std::string path = QFile::encodeName(m_dir.filePath("0.csv")).toStdString();
        ::unlink(path.c_str());
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        // Read and write: the open never waits, and the pipe keeps a writer.
        m_writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(m_writer, 0);
        return path;
    }

    // Ends a wait that missed the signal: the writer goes, the read sees the end.
    void releaseWaiter()
    {
        if (m_writer >= 0)
            ::close(m_writer);
        m_writer = -1;
    }

    QTemporaryDir m_dir;
    int m_writer = -1;
};

TEST_P(TerminationSignalsTest, EveryWaiterHearsTheFirstSignal)
{
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TerminationSignals terminations;
        QSignalSpy heard(&terminations, SIGNAL(terminationRequested(int)));
        InputFile file(silentPipe());
        ASSERT_TRUE(file.isOpen()) << file.errorText();

        std::atomic<pid_t> waiterId{0};
        std::promise<pthread_t> waiterThread;
        std::future<long> read = std::async(std::launch::async, [&] {
            waiterThread.set_value(::pthread_self());
            waiterId = static_cast<pid_t>(::syscall(SYS_gettid));
            char byte = 0;
            return file.read(&byte, 1);
        });
        const pthread_t waiter = waiterThread.get_future().get();
        while (waiterId == 0 || !sleeping(waiterId))
            if (read.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                break;
        if (GetParam() == GuiThread)
            ::raise(SIGTERM);
        else
            ::pthread_kill(waiter, SIGTERM);

        const bool guiHeard = heard.count() > 0 || heard.wait(EVENT_BOUND_MS);
        const bool waiterHeard = read.wait_for(HANG_BOUND) == std::future_status::ready;
        releaseWaiter();
        EXPECT_TRUE(guiHeard);
        ASSERT_TRUE(waiterHeard) << "the read still waited for the pipe's writer";
        EXPECT_EQ(read.get(), -1);
        EXPECT_EQ(file.errorText(), "Stopped by a termination signal");
        ASSERT_EQ(heard.count(), 1);
        EXPECT_EQ(heard.first().first().toInt(), SIGTERM);
        EXPECT_EQ(TerminationSignals::received(), SIGTERM);
        TerminationSignals::resetForTests();
    }
}

// A relay such as `timeout` sends its signal to the process and again to its group: the two
// arrive within microseconds and are one request to stop, heard once, and the process lives on
// to close as the first one asked.
TEST(TerminationSignalsRelay, ASecondSignalWithinASecondIsTheSameRequest)
{
    for (int second : {SIGTERM, SIGINT}) {
        SCOPED_TRACE("second signal " + std::to_string(second));
        TerminationSignals terminations;
        QSignalSpy heard(&terminations, SIGNAL(terminationRequested(int)));
        ::raise(SIGTERM);
        ::raise(second);
        ASSERT_TRUE(heard.count() > 0 || heard.wait(EVENT_BOUND_MS));
        QCoreApplication::processEvents();
        ASSERT_EQ(heard.count(), 1);
        EXPECT_EQ(heard.first().first().toInt(), SIGTERM);
        EXPECT_EQ(TerminationSignals::received(), SIGTERM);
        TerminationSignals::resetForTests();
    }
}

INSTANTIATE_TEST_SUITE_P(SignalIn, TerminationSignalsTest, ::testing::Values(GuiThread, WaitingThread),
                         [](const ::testing::TestParamInfo<Receiver>& info) {
                             return std::string(info.param == GuiThread ? "GuiThread" : "WaitingThread");
                         });

} // namespace
