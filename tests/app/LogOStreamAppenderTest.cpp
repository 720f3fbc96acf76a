/*
 * Checks how OStreamAppender turns a message, level and logger name into a line on a wide stream.
 * Two ways in are exercised: append compares a numeric level with the appender's threshold and
 * looks up its name, while write takes the level name as text and applies no threshold. The tests
 * write either to a string stream or to std::wcerr; for the latter they redirect file descriptor 2
 * and compare raw bytes, because there the UTF-8 encoding matters.
 */
#include "app/OStreamAppender.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Runs `body` with file descriptor 2 sent to a temporary file and returns the bytes written
// there; a file rather than a pipe, so that a large write can never block the test.
std::string captureStandardError(const std::function<void()>& body)
{
    // Anything still buffered for the real standard error has to leave before the switch, or it
    // would land in the captured bytes.
    std::fflush(stderr);
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (!file)
        return std::string();
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(::fileno(file), STDERR_FILENO);
    body();
    // Flush again before descriptor 2 is restored, so that late output still goes to the file and
    // not to the real standard error.
    std::cerr.flush();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);

    std::string bytes;
    // Duplicated descriptors share one file offset, so after the body it stands at the end of the
    // written bytes; without the rewind the loop would read nothing.
    std::rewind(file);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

TEST(OStreamAppenderTest, LineLayoutFollowsTheHeaderSwitch)
{
    struct Case {
        bool header;
        std::wstring loggerName;
        std::wstring expected;
    };
    const Case cases[] = {
        {true, L"", L"INFO: text\n"},
        {true, L"core", L"INFO (core): text\n"},
        {false, L"core", L"text\n"},
    };
    for (const Case& c : cases) {
        std::wostringstream out;
        OStreamAppender appender(out, L"test", false);
        appender.setHeader(c.header);
        appender.write(L"text", L"INFO", c.loggerName);
        EXPECT_EQ(out.str(), c.expected);
    }
}

TEST(OStreamAppenderTest, AppendWritesTheLevelNameAndFiltersByThreshold)
{
    std::wostringstream out;
    OStreamAppender appender(out, L"test", false);
    appender.setThreshold(LogLevel::WARN);

    appender.append(L"dropped", LogLevel::INFO, L"");
    appender.append(L"kept", LogLevel::WARN, L"");
    // Level 9 passes because it lies above WARN, but it has no name, so its header starts with the
    // bare colon.
    appender.append(L"odd level", 9, L"");

    EXPECT_EQ(out.str(), L"WARN: kept\n: odd level\n");
}

TEST(OStreamAppenderTest, NewAppenderIsSilent)
{
    std::wostringstream out;
    OStreamAppender appender(out, L"test", false);

    appender.append(L"dropped", LogLevel::FATAL, L"");

    EXPECT_EQ(out.str(), L"");
}

TEST(OStreamAppenderTest, AsciiOnlyReplacesCharactersAboveLatin1)
{
    // U+00FF is the last character kept and U+0100 the first replaced; each replaced character
    // becomes one #, so five characters stay five.
    const std::wstring message = L"a\u00ff\u0100\u65e5z";
    std::wostringstream asciiOut;
    std::wostringstream fullOut;
    OStreamAppender asciiOnly(asciiOut, L"ascii", true);
    OStreamAppender full(fullOut, L"full", false);
    asciiOnly.setHeader(false);
    full.setHeader(false);

    asciiOnly.write(message, L"DEBUG", L"");
    full.write(message, L"DEBUG", L"");

    EXPECT_EQ(asciiOut.str(), L"a\u00ff##z\n");
    EXPECT_EQ(fullOut.str(), message + L"\n");
}

TEST(OStreamAppenderTest, NarrowFormsWidenEveryCharacter)
{
    std::wostringstream out;
    OStreamAppender appender(out, L"test", false);
    appender.setThreshold(LogLevel::DEBUG);

    // The byte E9 becomes U+00E9, so bytes above 7F must be widened as unsigned values.
    appender.append(std::string("caf\xe9"), LogLevel::ERROR, std::string("net"));
    appender.write(std::string("plain"), std::string("X"), std::string());

    EXPECT_EQ(out.str(), L"ERROR (net): caf\u00e9\nX: plain\n");
}

TEST(OStreamAppenderTest, CloneKeepsStreamSwitchesThresholdAndName)
{
    std::wostringstream out;
    OStreamAppender appender(out, L"cerr", true);
    appender.setThreshold(LogLevel::INFO);
    appender.setHeader(false);

    // The copy belongs to the caller and writes to the same stream: DEBUG falls below the copied
    // INFO threshold, and U+0100 comes out as # through the copied ASCII switch.
    std::unique_ptr<Appender> copy(appender.clone());
    copy->append(L"x\u0100", LogLevel::DEBUG, L"");
    copy->append(L"y\u0100", LogLevel::INFO, L"");

    EXPECT_EQ(out.str(), L"y#\n");
    EXPECT_EQ(copy->name(), L"cerr");
    EXPECT_TRUE(*copy == appender);
}

TEST(OStreamAppenderTest, EqualityAndAssignmentConcernThresholdAndName)
{
    std::wostringstream out;
    OStreamAppender a(out, L"a", false);
    OStreamAppender b(out, L"b", false);
    EXPECT_TRUE(a == a);
    EXPECT_FALSE(a == b);

    b.setThreshold(LogLevel::ERROR);
    static_cast<Appender&>(a) = b;
    EXPECT_EQ(a.name(), L"b");
    EXPECT_EQ(a.threshold(), LogLevel::ERROR);
    EXPECT_TRUE(a == b);
}

TEST(OStreamAppenderTest, StandardErrorGetsUtf8BytesOnDescriptor2)
{
    const std::string bytes = captureStandardError([] {
        OStreamAppender appender(std::wcerr, L"cerr", false);
        appender.setThreshold(LogLevel::DEBUG);
        appender.setHeader(false);
        appender.append(L"Gr\u00fc\u00dfe \u65e5\u672c \U0001F600", LogLevel::DEBUG, L"");
    });
    EXPECT_EQ(bytes, "Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80\n");
}

// Narrow output of other code on standard error must not swallow the log lines, nor they it.
TEST(OStreamAppenderTest, StandardErrorKeepsNarrowAndLogOutputInOrder)
{
    const std::string bytes = captureStandardError([] {
        // A C stream that has once been used for wide output refuses narrow output, so the fputs
        // after the first log line shows that logging leaves stderr usable for bytes.
        OStreamAppender appender(std::wcerr, L"cerr", false);
        appender.setHeader(false);
        std::cerr << "narrow 1" << std::endl;
        appender.write(L"wide \u00e9", L"DEBUG", L"");
        std::fputs("stdio\n", stderr);
        appender.write(L"wide 2", L"DEBUG", L"");
        std::cerr << "narrow 2" << std::endl;
    });
    EXPECT_EQ(bytes, "narrow 1\nwide \xc3\xa9\nstdio\nwide 2\nnarrow 2\n");
}

TEST(OStreamAppenderTest, InvalidCodePointsBecomeTheReplacementCharacter)
{
    const std::string bytes = captureStandardError([] {
        OStreamAppender appender(std::wcerr, L"cerr", false);
        appender.setHeader(false);
        // D800 is a lone surrogate and -1 lies outside Unicode; neither has a UTF-8 form, so each
        // gives one U+FFFD, the bytes EF BF BD.
        std::wstring message = L"a";
        message += static_cast<wchar_t>(0xD800);
        message += static_cast<wchar_t>(-1);
        message += L"b";
        appender.write(message, L"DEBUG", L"");
    });
    EXPECT_EQ(bytes, "a\xef\xbf\xbd\xef\xbf\xbd" "b\n");
}

} // namespace
