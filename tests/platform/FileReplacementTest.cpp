// Files the program writes replace the earlier ones only when whole; where a rename would
// change what the earlier file is (its links, its mode, a pipe), it is written in place or
// refused.

#include "platform/FileReplacement.h"
#include "tests/support/EndedProcess.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// The user an unprivileged child runs as: permission bits and owners hold for it.
const uid_t unprivilegedId = 65534;

// Replaces a file as the unprivileged user, in a child process; true when it succeeded.
bool replaceAsUnprivilegedUser(const std::string& file, const std::string& content)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(unprivilegedId) != 0 || ::setuid(unprivilegedId) != 0)
            ::_exit(2);
        FileReplacement replacement(file);
        replacement.write(content);
        ::_exit(replacement.commit() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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

// Where the user could not give the new file the earlier one's owner, or a sticky directory
// keeps the user from renaming over another's file, a rename would change the file or fail:
// it is written in place and keeps its owner.
TEST_F(FileReplacementTest, AnotherUsersFileTheUserMayWriteIsWrittenInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give the file and its directory to another user";
    for (mode_t directoryMode : {mode_t(0777), mode_t(01777)}) {
        const std::string directory = path(directoryMode & S_ISVTX ? "sticky" : "shared");
        ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(directory.c_str(), directoryMode), 0);
        ASSERT_EQ(::chmod(m_dir.path().toLocal8Bit().constData(), 0755), 0);
        const std::string file = directory + "/f";
        put(file, "earlier");
        ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
        const struct stat before = statOf(file);

        EXPECT_TRUE(replaceAsUnprivilegedUser(file, "new")) << directoryMode;
        const struct stat after = statOf(file);
        EXPECT_EQ(contentOf(file), QByteArray("new")) << directoryMode;
        EXPECT_EQ(after.st_ino, before.st_ino) << directoryMode;
        EXPECT_EQ(after.st_uid, before.st_uid) << directoryMode;
        EXPECT_EQ(after.st_mode, before.st_mode) << directoryMode;
        EXPECT_EQ(QDir(QString::fromStdString(directory)).entryList(QDir::Files | QDir::Hidden), QStringList("f"));
    }
}

// A reader of a pipe that goes away: the write fails with the reason, and the program lives
// on (the broken pipe's signal would end it).
TEST_F(FileReplacementTest, APipeWhoseReaderGoesAwayFailsWithTheReason)
{
    const std::string pipe = path("p");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    FileReplacement replacement(pipe);
    ASSERT_TRUE(replacement.isOpen()) << replacement.failure();
    ::close(reader);
    replacement.write("new");
    EXPECT_FALSE(replacement.commit());
    EXPECT_EQ(replacement.failure(), "Broken pipe");
}

// A save or a merge killed while it wrote leaves its file beside the earlier one; the next
// write of that file removes it once its process has gone, and leaves alone what is not its
// own.
TEST_F(FileReplacementTest, AFileLeftBesideByAKilledWriterIsRemovedByTheNextWrite)
{
    const pid_t ended = endedProcessId();
    ASSERT_GT(ended, 0);
    const std::string gone = std::to_string(ended);
    const std::string living = std::to_string(::getppid());
    const QStringList removed = {QString::fromStdString("f.save-" + gone + "-0"),
                                 QString::fromStdString("f.merge-" + gone + "-12")};
    const QStringList kept = {QString::fromStdString("f.save-" + living + "-0"),
                              QString::fromStdString("f.save-" + gone + "-x"),
                              QString::fromStdString("f.save-" + gone),
                              QString::fromStdString("g.save-" + gone + "-0")};
    for (const QStringList& names : {removed, kept})
        for (const QString& name : names)
            put(path(name.toLocal8Bit().constData()), "part of a save");

    std::string failure;
    EXPECT_TRUE(replace(path("f"), "new", failure)) << failure;
    QStringList expected = kept;
    expected << "f";
    expected.sort();
    EXPECT_EQ(files(), expected) << files().join(QLatin1Char(' ')).toStdString();
    for (const QString& name : kept)
        EXPECT_EQ(contentOf(path(name.toLocal8Bit().constData())), QByteArray("part of a save")) << name.toStdString();
}

} // namespace
