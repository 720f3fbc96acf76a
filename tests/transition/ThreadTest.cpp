/*
 * Runs P-state transition threads of small simulated systems and checks the order of their
 * targets, their messages, how they pause and stop, and the CSV log they write. A test gives the
 * core an orderer, then a messenger or a log path, and starts the thread after that. runFor
 * carries most single-core runs: it starts the core, waits on the driver's event count and joins
 * the thread, so that messages and files are read when nothing adds to them. The driver's count
 * goes on from one run to the next within a system.
 */
#include "tests/transition/FakeCore.h"
#include "tests/support/FileSizeLimit.h"

#include "transition/PStateCustomOrderer.h"
#include "transition/PStateUpOrderer.h"
#include "transition/SimultaneousTransitionSynchronizer.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace {

// A file that is missing or cannot be opened reads as an empty string, so a check for the header
// row fails for it just as for an empty log.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs core 0 until the driver saw at least n transitions, then stops and joins it.
void runFor(FakeSystem& system, size_t n, PStateTransitionSynchronizer* synchronizer = nullptr)
{
    system.core(0).start(synchronizer);
    // The count includes events of earlier runs on the same system. A second run therefore has to
    // pass the count so far plus the number it wants, or the wait ends at once.
    ASSERT_TRUE(waitFor([&] { return system.driver().eventCount() >= n; }));
    // The synchronizer is told first, because this thread can tell it nothing more while it waits
    // in the join below.
    if (synchronizer)
        synchronizer->requestStop();
    system.core(0).thread().stopAndWait();
}

std::vector<int> loopCounts(const RecordingMessenger& messenger)
{
    std::vector<int> counts;
    for (const TransitionMessage& m : messenger.messages()) {
        // The check is not fatal: a message of another kind fails the test, but its count still
        // goes into the list.
        EXPECT_EQ(m.kind, TransitionMessage::LOOP_COUNT);
        counts.push_back(m.count);
    }
    return counts;
}

// For n of 0 or less the result is empty, which stands for a run too short to complete a loop.
std::vector<int> oneToN(int n)
{
    std::vector<int> v;
    for (int i = 1; i <= n; ++i)
        v.push_back(i);
    return v;
}

} // namespace

TEST(PStateTransitionThread, UpOrderCountsALoopEveryThirdArrival)
{
    FakeSystem system({{3000, 2000, 1000}});
    RecordingMessenger messenger;
    system.core(0).setOrderer(new PStateUpOrderer(&system.core(0)));
    system.core(0).thread().setMessenger(&messenger);
    system.core(0).thread().setLoopCounting(true);
    runFor(system, 10);
    // The marker is the first target (1000 MHz); arrivals at steps 1, 4, 7, ... send 0, 1, 2, ...
    const int events = static_cast<int>(system.driver().eventCount());
    EXPECT_EQ(system.driver().events().front().mhz, 1000u);
    // Integer division drops the unfinished loop: 10 events give (10 - 1) / 3 = 3 and the messages
    // 1, 2, 3. A thread that got to 12 events before it stopped still gives 3, and 13 give 4.
    EXPECT_EQ(loopCounts(messenger), oneToN((events - 1) / 3));
}

TEST(PStateTransitionThread, CustomOrderMarkerIsTheFirstIndexAndTheFirstStepTheSecond)
{
    FakeSystem system({{3000, 2000, 1000}});
    RecordingMessenger messenger;
    system.core(0).setOrderer(new PStateCustomOrderer({0, 1, 2}, &system.core(0)));
    system.core(0).thread().setMessenger(&messenger);
    system.core(0).thread().setLoopCounting(true);
    runFor(system, 10);
    const std::vector<TransitionEvent> events = system.driver().events();
    EXPECT_EQ(events[0].mhz, 2000u);
    EXPECT_EQ(events[2].mhz, 3000u);
    // Index 0 is reached at events 3, 6 and 9. The first arrival has no message in the expected
    // list, so 10 events give 10 / 3 - 1 = 2 and the messages 1, 2.
    EXPECT_EQ(loopCounts(messenger), oneToN(static_cast<int>(events.size()) / 3 - 1));
}

TEST(PStateTransitionThread, AStopRightAfterAStartIsNeverLost)
{
    FakeSystem system({{3000, 2000}});
    system.core(0).setOrderer(new PStateUpOrderer(&system.core(0)));
    // The stop may come before the new thread has begun to run or just after, so many rounds are
    // needed to meet both orders. The wait has a limit of 10 seconds, which turns a lost stop into
    // a failure instead of a hang.
    for (int i = 0; i < 200; ++i) {
        system.core(0).start(nullptr);
        system.core(0).stop();
        ASSERT_TRUE(system.core(0).thread().wait(10000)) << "run " << i;
    }
}

TEST(PStateTransitionThread, PausedThreadMakesNoTransitionAndCanBeStopped)
{
    FakeSystem system({{3000, 2000}});
    system.core(0).setOrderer(new PStateUpOrderer(&system.core(0)));
    system.core(0).start(nullptr);
    ASSERT_TRUE(waitFor([&] { return system.driver().eventCount() > 5; }));
    system.core(0).thread().setPaused(true);
    QThread::msleep(100);  // lets a step in progress finish
    // Taken after the first sleep, so that a transition already under way when the pause was set
    // is not held against the thread.
    const size_t paused = system.driver().eventCount();
    QThread::msleep(100);
    EXPECT_EQ(system.driver().eventCount(), paused);
    system.core(0).thread().setPaused(false);
    ASSERT_TRUE(waitFor([&] { return system.driver().eventCount() > paused + 5; }));
    // Paused again before the stop, so that the stop has to reach a thread that is making no
    // transitions.
    system.core(0).thread().setPaused(true);
    system.core(0).thread().stopAndWait();
    EXPECT_FALSE(system.core(0).thread().isRunning());
}

TEST(PStateTransitionThread, FailuresAreReportedOnlyInSynchronizedRuns)
{
    FakeSystem system({{3000, 2000}});
    RecordingMessenger messenger;
    system.driver().setFailing(true);
    system.core(0).setOrderer(new PStateUpOrderer(&system.core(0)));
    system.core(0).thread().setMessenger(&messenger);
    // A failed transition still counts as an event, otherwise this wait would time out with the
    // driver failing.
    runFor(system, 5);
    EXPECT_TRUE(messenger.messages().empty());

    SimultaneousTransitionSynchronizer synchronizer(1, nullptr);
    const size_t before = system.driver().eventCount();
    runFor(system, before + 5, &synchronizer);
    const std::vector<TransitionMessage> messages = messenger.messages();
    // The run waited for five new attempts, yet four messages are enough: the last attempt may
    // coincide with the stop.
    ASSERT_GE(messages.size(), 4u);
    for (const TransitionMessage& m : messages) {
        EXPECT_EQ(m.kind, TransitionMessage::TRANSITION_RESULT);
        EXPECT_FALSE(m.ok);
        EXPECT_NE(m.pstate, nullptr);
    }
}

TEST(PStateTransitionThread, LoggedRunWritesBothHeadersBeforeAnyTransition)
{
    QTemporaryDir dir;
    FakeSystem system({{3000, 2000}, {3000, 2000}});
    const std::string logs[] = {dir.filePath("0.csv").toStdString(), dir.filePath("1.csv").toStdString()};
    // Atomic because the callback below runs during the transitions of two cores, which have a
    // thread each.
    std::atomic<int> missingHeaders{0};
    system.driver().setOnTransition([&] {
        for (const std::string& log : logs) {
            if (readFile(log).rfind("timestamp,target,result,success\n", 0) != 0)
                ++missingHeaders;
        }
    });
    // Core 0 is started while core 1 has neither path nor thread. A transition of core 0 made
    // before core 1's header is in its file would be counted as a missing header.
    for (int i = 0; i < 2; ++i) {
        system.core(i).setOrderer(new PStateUpOrderer(&system.core(i)));
        system.core(i).thread().setLogging(true);
        system.core(i).thread().setLogPath(logs[i]);
        system.core(i).start(nullptr);
    }
    ASSERT_TRUE(waitFor([&] {
        // Indexed by APIC ID, which works because the two cores of this system have the IDs 0 and
        // 1.
        int perCore[2] = {0, 0};
        for (const TransitionEvent& e : system.driver().events())
            ++perCore[e.apicId];
        return perCore[0] >= 3 && perCore[1] >= 3;
    }));
    for (int i = 0; i < 2; ++i)
        system.core(i).thread().stopAndWait();
    EXPECT_EQ(missingHeaders.load(), 0);
    std::istringstream rows(readFile(logs[0]));
    std::string line;
    std::getline(rows, line);
    // The first line read was the header row; this one is the first transition. The up order
    // begins with the slowest state, 2000 MHz, whose hardware index is 1, so target and result
    // both read 1.
    ASSERT_TRUE(std::getline(rows, line));
    // timestamp,target,result,P with the hardware index as the P-state's text.
    EXPECT_NE(line.find(",1,1,P"), std::string::npos) << line;
}

TEST(PStateTransitionThread, FailureRowWithUnreadableStateLeavesTheResultEmpty)
{
    QTemporaryDir dir;
    FakeSystem system({{3000, 2000}});
    system.driver().setFailing(true);
    system.driver().setReadable(false);
    const std::string log = dir.filePath("0.csv").toStdString();
    system.core(0).setOrderer(new PStateUpOrderer(&system.core(0)));
    system.core(0).thread().setLogging(true);
    system.core(0).thread().setLogPath(log);
    runFor(system, 3);
    std::istringstream rows(readFile(log));
    std::string line;
    std::getline(rows, line);
    std::getline(rows, line);
    // The target, index 1, is known without reading the core. The result is not, so its field
    // stays empty between two commas and the row still has four fields.
    EXPECT_NE(line.find(",1,,F"), std::string::npos) << line;
}

// A log on a full disk: the stream's failure is kept for the consolidation to report.
TEST(PStateTransitionThread, FailedLogWritesAreReportedWhenTheThreadEnds)
{
    QTemporaryDir dir;
    FakeSystem system({{3000, 2000}});
    system.core(0).setOrderer(new PStateUpOrderer(&system.core(0)));
    system.core(0).thread().setLogging(true);
    system.core(0).thread().setLogPath("/dev/full");
    runFor(system, 3);
    EXPECT_TRUE(system.core(0).thread().logWriteFailed());

    // The same thread runs again with a log that can be written: the failure of the run before
    // must not carry over.
    system.core(0).thread().setLogPath(dir.filePath("0.csv").toStdString());
    runFor(system, system.driver().eventCount() + 3);
    EXPECT_FALSE(system.core(0).thread().logWriteFailed());
}

// A log that stops growing part-way (a file-size limit, a disk that fills): the header cut,
// the first row refused whole, a row cut short. Each is a failure, kept with its reason.
TEST(PStateTransitionThread, AShortOrRefusedLogWriteIsAFailureWithItsReason)
{
    const std::string header = "timestamp,target,result,success\n";
    // The header is 32 bytes long, so the limits are 10, 32 and 35: the first ends within the
    // header, the second leaves no room for a row, the third lets 3 bytes of the first row
    // through.
    for (rlim_t limit : {rlim_t(10), rlim_t(header.size()), rlim_t(header.size() + 3)}) {
        QTemporaryDir dir;
        FakeSystem system({{3000, 2000}});
        const std::string log = dir.filePath("0.csv").toStdString();
        system.core(0).setOrderer(new PStateUpOrderer(&system.core(0)));
        system.core(0).thread().setLogging(true);
        system.core(0).thread().setLogPath(log);
        {
            FileSizeLimit full(limit);
            runFor(system, 3);
        }
        EXPECT_TRUE(system.core(0).thread().logWriteFailed()) << limit;
        EXPECT_EQ(system.core(0).thread().logWriteError(), EFBIG) << limit;
        // The bytes that fitted stay in the file, up to exactly the limit.
        EXPECT_EQ(readFile(log).size(), limit);
    }
    FakeSystem system({{3000, 2000}});
    system.core(0).setOrderer(new PStateUpOrderer(&system.core(0)));
    system.core(0).thread().setLogging(true);
    system.core(0).thread().setLogPath("/dev/full");
    runFor(system, 3);
    EXPECT_EQ(system.core(0).thread().logWriteError(), ENOSPC);
}

TEST(PStateTransitionThread, PStateTextOfStatesWithoutHardwareIndex)
{
    auto cpus = makeCPUs(1);
    FakeCorePState pstate(cpus[0].get(), 1800, 1.2, -1);
    pstate.setFid(0x12);
    pstate.setVid(0x1c);
    // With hardware index -1 the text is made of the FID and the VID in hexadecimal. A value of
    // zero is written as a bare 0, without the 0x prefix.
    EXPECT_EQ(PStateTransitionThread::pstateText(pstate), "0x12/0x1c");
    pstate.setFid(0);
    EXPECT_EQ(PStateTransitionThread::pstateText(pstate), "0/0x1c");
}
