// Reconsolidate Logs reads whatever directory the user picks. A named pipe that nobody writes
// to, in place of one of its files, is refused at once instead of waited on, and the
// directory is kept.

#include "transition/TransitionLogs.h"
#include "transition/TransitionLogsException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far beyond what a merge of three short files takes; an open that waits for a writer
// never ends on its own.
const std::chrono::seconds HANG_BOUND(30);

void writeFile(const QString& path, const std::string& text)
{
    std::ofstream out(QFile::encodeName(path).constData(), std::ios::binary);
    out << text;
}

struct PipeCase
{
    const char* file;     // the run directory's file that is a pipe
    std::string message;  // the refusal, without the directory where it names a path
};

void PrintTo(const PipeCase& c, std::ostream* out)
{
    *out << c.file;
}

class RunDirectoryPipeTest : public ::testing::TestWithParam<PipeCase>
{
protected:
    QString file(const char* name) const { return QDir(m_dir.filePath("run")).filePath(name); }

    void makeRunDirectoryWithPipe(const char* pipe)
    {
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("run"));
        const std::vector<std::pair<const char*, std::string>> files = {
            {"pstateTables.csv", "PState source: msr\n\n"},
            {"header.txt", "0.csv\n\nWed May 20 03:40:13 1998\n"},
            {"0.csv", "timestamp,target,result,success\n0,1,1,P\n"},
        };
        for (const auto& entry : files) {
            if (std::string(entry.first) == pipe)
                ASSERT_EQ(::mkfifo(QFile::encodeName(file(entry.first)).constData(), 0600), 0);
            else
                writeFile(file(entry.first), entry.second);
        }
    }

    QTemporaryDir m_dir;
};

TEST_P(RunDirectoryPipeTest, APipeInThePlaceOfAFileIsRefusedAtOnce)
{
    const PipeCase& c = GetParam();
    makeRunDirectoryWithPipe(c.file);
    const std::string run = QDir(m_dir.filePath("run")).absolutePath().toStdString();
    const std::string log = m_dir.filePath("VantrelLog.csv").toStdString();

    std::future<std::string> merge = std::async(std::launch::async, [run, log] {
        try {
            TransitionLogs::consolidate(run, log, TransitionLogs::ProgressReceiver());
        } catch (const TransitionLogsException& error) {
            return std::string(error.what());
        }
        return std::string("merged");
    });
    if (merge.wait_for(HANG_BOUND) == std::future_status::timeout) {
        // Give the waiting open its writer and an end, so that the test fails instead of hanging.
        const int writer = ::open(QFile::encodeName(file(c.file)).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
        merge.wait();
        FAIL() << c.file << ": the merge waited for a writer of the pipe";
    }
    const std::string message = merge.get();
    EXPECT_NE(message.find(c.message), std::string::npos) << c.file << ": " << message;
    EXPECT_TRUE(QFileInfo::exists(file("header.txt"))) << c.file;
    EXPECT_TRUE(QFileInfo::exists(file("0.csv"))) << c.file;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(log))) << c.file;
}

INSTANTIATE_TEST_SUITE_P(RunDirectoryFiles, RunDirectoryPipeTest,
                         ::testing::Values(PipeCase{"header.txt", "Could not open log header."},
                                           PipeCase{"pstateTables.csv", "Could not open PState Table from log."},
                                           PipeCase{"0.csv", "Could not open core log file: "}),
                         [](const ::testing::TestParamInfo<PipeCase>& info) {
                             std::string name;
                             for (const char* c = info.param.file; *c && *c != '.'; ++c)
                                 name += *c;
                             return name == "0" ? std::string("CoreLog") : name;
                         });

} // namespace
