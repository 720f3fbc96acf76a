/*
 * Follows a log statement from a LogStream through a Logger to the global appenders. Text gathers
 * in the stream until a flush, which hands it over as one statement; the logger and then the
 * appender may drop it by level, and what is left becomes a line on the target stream. The global
 * appenders and rootLogger are process-wide state, so each test sets up what it needs and the
 * fixture resets both afterwards. The last test logs from several threads at once.
 */
#include "app/LogStream.h"
#include "app/Logger.h"
#include "app/OStreamAppender.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Remembers what the stream had received when it was last flushed.
class SyncRecorder : public std::wstringbuf
{
public:
    std::wstring textAtLastSync;

protected:
    // A flush of the stream built over this buffer ends up here, so the copy holds what had
    // arrived by then.
    int sync() override
    {
        textAtLastSync = str();
        return 0;
    }
};

// Every test leaves the process-wide logging as the program finds it before start-up.
class LoggerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The appenders refer to streams local to the test body, which are already destroyed when
        // TearDown runs; nothing may be logged until they are removed.
        rootLogger.setThreshold(LogLevel::NONE);
        Logger::removeGlobalAppenders();
    }

    // Registers a bare-line appender over `out`, as the entry point does over standard error.
    static void addBareAppender(std::wostream& out, const std::wstring& name = L"cerr",
                                int threshold = LogLevel::DEBUG)
    {
        OStreamAppender appender(out, name, false);
        appender.setThreshold(threshold);
        appender.setHeader(false);
        // The logger keeps a clone, so this local appender may go out of scope; the stream may
        // not, since the clone still writes to it.
        Logger::addGlobalAppender(appender);
    }

    static void startUp(std::wostream& out)
    {
        addBareAppender(out);
        rootLogger.setThreshold(LogLevel::DEBUG);
    }
};

TEST_F(LoggerTest, BeforeStartUpEveryStatementIsDropped)
{
    std::wostringstream out;
    OStreamAppender appender(out, L"cerr", false);
    // The appender would take even TRACE; the root logger's own threshold, still NONE, is what
    // stops the statement.
    appender.setThreshold(LogLevel::TRACE);
    Logger::addGlobalAppender(appender);

    logFatal << "lost" << std::flush;

    EXPECT_EQ(out.str(), L"");
}

TEST_F(LoggerTest, AfterStartUpDebugAndAboveAreBareLinesAndTraceIsDropped)
{
    std::wostringstream out;
    startUp(out);

    logTrace << "trace" << std::flush;
    logDebug << "Started Vantrel" << std::flush;
    logInfo << "info " << 42 << std::flush;
    logWarn << L"warn" << std::flush;
    logError << "error" << std::flush;
    logFatal << "fatal" << std::flush;

    EXPECT_EQ(out.str(), L"Started Vantrel\ninfo 42\nwarn\nerror\nfatal\n");
}

// A statement reaches the output only when its level passes both the logger's and the
// appender's threshold.
TEST_F(LoggerTest, StatementPassesWhenLevelReachesBothThresholds)
{
    // The loops rely on the levels being consecutive integers from TRACE up to NONE, which lies
    // above FATAL. With the logger at WARN and the appender at ERROR, only ERROR and FATAL come
    // out; with either at NONE, nothing does.
    for (int loggerThreshold = LogLevel::TRACE; loggerThreshold <= LogLevel::NONE; ++loggerThreshold) {
        for (int appenderThreshold = LogLevel::TRACE; appenderThreshold <= LogLevel::NONE;
             ++appenderThreshold) {
            std::wostringstream out;
            addBareAppender(out, L"cerr", appenderThreshold);
            Logger logger;
            logger.setThreshold(loggerThreshold);
            for (int level = LogLevel::TRACE; level <= LogLevel::FATAL; ++level) {
                LogStream stream(&logger, level);
                stream << level << std::flush;
            }
            std::wstring expected;
            for (int level = LogLevel::TRACE; level <= LogLevel::FATAL; ++level) {
                if (level >= loggerThreshold && level >= appenderThreshold)
                    expected += std::to_wstring(level) + L"\n";
            }
            EXPECT_EQ(out.str(), expected)
                << "logger " << loggerThreshold << ", appender " << appenderThreshold;
            Logger::removeGlobalAppenders();
        }
    }
}

TEST_F(LoggerTest, EachFlushMakesExactlyOneStatement)
{
    std::wostringstream out;
    startUp(out);

    logDebug << std::flush;                       // empty statement: an empty line
    logDebug << "first part, ";                   // no flush: joins the next statement
    logDebug << "second part" << std::flush;
    logDebug << "two\nlines" << std::flush;       // line breaks pass unchanged
    logDebug << "ends with endl" << std::endl;    // endl's newline belongs to the message

    // The last message already ends in the newline from endl, and the appender adds its own, hence
    // two at the end.
    EXPECT_EQ(out.str(),
              L"\nfirst part, second part\ntwo\nlines\nends with endl\n\n");
}

TEST_F(LoggerTest, EachStatementIsFlushedToTheTargetAtOnce)
{
    SyncRecorder target;
    std::wostream out(&target);
    startUp(out);

    logDebug << "now" << std::flush;

    EXPECT_EQ(target.textAtLastSync, L"now\n");
}

TEST_F(LoggerTest, LocalAdditiveLoggerReachesTheGlobalAppender)
{
    std::wostringstream out;
    startUp(out);
    {
        // This logger has no appender of its own and gets its output through the global one. It is
        // declared before the stream that points to it, so it is destroyed after it.
        Logger logger;
        logger.setThreshold(LogLevel::DEBUG);
        LogStream stream(&logger, LogLevel::DEBUG);
        stream << "AppController constructor done" << std::flush;
    }
    EXPECT_EQ(out.str(), L"AppController constructor done\n");
}

TEST_F(LoggerTest, DefaultLoggerIsSilent)
{
    std::wostringstream out;
    startUp(out);
    // A new logger does not take over the root's DEBUG threshold; its own drops even FATAL until
    // it is set.
    Logger logger;
    LogStream stream(&logger, LogLevel::FATAL);

    stream << "dropped" << std::flush;

    EXPECT_EQ(out.str(), L"");
}

TEST_F(LoggerTest, SecondAppenderOfOneNameReplacesTheFirst)
{
    std::wostringstream first;
    std::wostringstream second;
    startUp(first);
    addBareAppender(second);

    logDebug << "once" << std::flush;

    EXPECT_EQ(first.str(), L"");
    EXPECT_EQ(second.str(), L"once\n");
}

TEST_F(LoggerTest, AppendersOfDifferentNamesAllReceiveTheStatement)
{
    std::wostringstream a;
    std::wostringstream b;
    addBareAppender(a, L"a");
    addBareAppender(b, L"b");
    rootLogger.setThreshold(LogLevel::DEBUG);

    logDebug << "both" << std::flush;

    EXPECT_EQ(a.str(), L"both\n");
    EXPECT_EQ(b.str(), L"both\n");
}

TEST_F(LoggerTest, RegisteredCloneOutlivesTheCallersAppender)
{
    std::wostringstream out;
    {
        OStreamAppender appender(out, L"cerr", false);
        appender.setThreshold(LogLevel::DEBUG);
        appender.setHeader(false);
        Logger::addGlobalAppender(appender);
    }
    rootLogger.setThreshold(LogLevel::DEBUG);

    logDebug << "kept" << std::flush;

    EXPECT_EQ(out.str(), L"kept\n");
}

TEST_F(LoggerTest, NonAsciiTextReachesTheAppenderUnchanged)
{
    std::wostringstream out;
    startUp(out);

    logDebug << L"Frequenz \u00e4 \u65e5\u672c \U0001F600" << std::flush;

    EXPECT_EQ(out.str(), L"Frequenz \u00e4 \u65e5\u672c \U0001F600\n");
}

// Statements logged at once from several threads each arrive whole, as one line.
TEST_F(LoggerTest, StatementsFromSeveralThreadsArriveWhole)
{
    std::wostringstream out;
    startUp(out);
    constexpr int THREADS = 4;
    constexpr int STATEMENTS = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // t is captured by value because the loop changes it while the threads run. Each thread
        // passes a finished string to log, since a shared LogStream gathers pieces until a flush
        // and could mix those of several threads.
        threads.emplace_back([t] {
            for (int i = 0; i < STATEMENTS; ++i)
                rootLogger.log(L"thread " + std::to_wstring(t) + L" statement " + std::to_wstring(i), LogLevel::WARN);
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::set<std::wstring> lines;
    std::wistringstream in(out.str());
    std::wstring line;
    while (std::getline(in, line))
        lines.insert(line);
    // 4 threads times 2000 statements give 8000 distinct lines. Lost or merged lines would make
    // the set smaller and torn pieces would make it larger; the loop below then checks the first
    // and last line of each thread.
    ASSERT_EQ(size_t(THREADS * STATEMENTS), lines.size());
    for (int t = 0; t < THREADS; ++t)
        for (int i : {0, STATEMENTS - 1})
            EXPECT_EQ(1u, lines.count(L"thread " + std::to_wstring(t) + L" statement " + std::to_wstring(i)));
}

} // namespace
