// Files the program writes replace the earlier ones only when whole; where a rename would
// change what the earlier file is (its links, its mode, a pipe), it is written in place or
// refused.

#include "platform/FileReplacement.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileReplacementTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    std::string path(const char* name) const { return m_dir.filePath(name).toStdString(); }

    static void put(const std::string& file, const QByteArray& content)
    {
        QFile out(QString::fromStdString(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    static QByteArray contentOf(const std::string& file)
    {
        QFile in(QString::fromStdString(file));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(unreadable)");
    }
    static struct stat statOf(const std::string& file)
    {
        struct stat status {};
        ::lstat(file.c_str(), &status);
        return status;
    }
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden); }

    static bool replace(const std::string& file, const std::string& content, std::string& failure)
    {
        FileReplacement replacement(file);
        replacement.write(content);
        const bool done = replacement.commit();
        failure = replacement.failure();
        return done;
    }

    QTemporaryDir m_dir;
};

TEST_F(FileReplacementTest, AWriteCutShortKeepsTheEarlierFileAndSaysWhy)
{
    const std::string file = path("f");
    put(file, QByteArray(3000, 'e'));
    std::string failure;
    {
        FileSizeLimit full(4096);
        EXPECT_FALSE(replace(file, std::string(5000, 'n'), failure));
    }
    EXPECT_EQ(failure, "File too large");
    EXPECT_TRUE(contentOf(file) == QByteArray(3000, 'e'));
    EXPECT_EQ(files(), QStringList("f"));
}

TEST_F(FileReplacementTest, ReplacementKeepsModeAndTheLinkToIt)
{
    const std::string file = path("f");
    put(file, "earlier");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("f", path("link").c_str()), 0);
    std::string failure;
    EXPECT_TRUE(replace(path("link"), "new", failure)) << failure;
    EXPECT_TRUE(S_ISLNK(statOf(path("link")).st_mode));
    EXPECT_EQ(contentOf(file), QByteArray("new"));
    EXPECT_EQ(statOf(file).st_mode & 07777, 0640u);
    EXPECT_EQ(files(), QStringList({"f", "link"}));
}

TEST_F(FileReplacementTest, AFileWithASecondHardLinkIsWrittenInPlace)
{
    const std::string file = path("f");
    put(file, "earlier");
    ASSERT_EQ(::link(file.c_str(), path("g").c_str()), 0);
    const ino_t inode = statOf(file).st_ino;
    std::string failure;
    EXPECT_TRUE(replace(file, "new", failure)) << failure;
    EXPECT_EQ(statOf(file).st_ino, inode);
    EXPECT_EQ(contentOf(path("g")), QByteArray("new"));
}

TEST_F(FileReplacementTest, AReadOnlyFileIsRefused)
{
    const std::string file = path("f");
    put(file, "earlier");
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    FileReplacement replacement(file);
    EXPECT_FALSE(replacement.isOpen());
    EXPECT_EQ(replacement.failure(), "Permission denied");
    replacement.write("new");
    EXPECT_FALSE(replacement.commit());
    EXPECT_EQ(contentOf(file), QByteArray("earlier"));
    EXPECT_EQ(statOf(file).st_mode & 07777, 0444u);
}

TEST_F(FileReplacementTest, APipeThatNobodyReadsIsRefusedAtOnce)
{
    const std::string pipe = path("p");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    FileReplacement replacement(pipe);
    EXPECT_FALSE(replacement.isOpen());
    EXPECT_EQ(replacement.failure(), "it is a pipe that nobody reads");
    EXPECT_FALSE(replacement.commit());
}

// A user who may not write the directory cannot rename in it: the file is written in place.
TEST_F(FileReplacementTest, AFileInADirectoryTheUserCannotWriteIsWrittenInPlace)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes every directory";
    const std::string file = path("f");
    put(file, "earlier");
    ASSERT_EQ(::chmod(m_dir.path().toLocal8Bit().constData(), 0555), 0);
    std::string failure;
    EXPECT_TRUE(replace(file, "new", failure)) << failure;
    ::chmod(m_dir.path().toLocal8Bit().constData(), 0755);
    EXPECT_EQ(contentOf(file), QByteArray("new"));
}

TEST_F(FileReplacementTest, AMissingDirectoryIsTheOpenFailure)
{
    FileReplacement replacement(path("missing/f"));
    EXPECT_FALSE(replacement.isOpen());
    EXPECT_EQ(replacement.failure(), "No such file or directory");
}

} // namespace
