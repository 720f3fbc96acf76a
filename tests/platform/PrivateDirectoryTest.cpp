// The directories of the program's own state are made where missing, private to the user;
// those that exist stay as they are.

#include "platform/PrivateDirectory.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(PrivateDirectory, MissingDirectoriesAreMadePrivateAndExistingOnesStayAsTheyAre)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string top = dir.path().toStdString();
    ASSERT_EQ(::chmod(top.c_str(), 0755), 0);

    const PrivateDirectory made(top + "/.local/state/vantrel");
    EXPECT_TRUE(made.exists()) << made.failure();
    for (const char* sub : {"/.local", "/.local/state", "/.local/state/vantrel"})
        EXPECT_EQ(modeOf(top + sub), 0700u) << sub;
    EXPECT_EQ(modeOf(top), 0755u);

    ASSERT_EQ(::chmod((top + "/.local").c_str(), 0750), 0);
    EXPECT_TRUE(PrivateDirectory(top + "/.local/state/vantrel").exists());
    EXPECT_EQ(modeOf(top + "/.local"), 0750u);
}

TEST(PrivateDirectory, AFileInTheWayIsNamedAsTheSystemSaysIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("state"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const PrivateDirectory blocked(dir.filePath("state/vantrel").toStdString());
    EXPECT_FALSE(blocked.exists());
    EXPECT_EQ(blocked.failure(), "Not a directory");
}

// Root started with another user's HOME (as `sudo -E` leaves it) must not plant directories
// of its own in that home: the user could not use them afterwards. A sticky directory such as
// /tmp is everybody's to make an entry in.
TEST(PrivateDirectory, NothingIsMadeInADirectoryOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a directory to another user";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string theirs = dir.path().toStdString() + "/home";
    ASSERT_EQ(::mkdir(theirs.c_str(), 0755), 0);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);

    const PrivateDirectory refused(theirs + "/.local/state/vantrel");
    EXPECT_FALSE(refused.exists());
    EXPECT_EQ(refused.failure(), "Owned by another user");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(theirs + "/.local")));

    const std::string sticky = dir.path().toStdString() + "/shared";
    ASSERT_EQ(::mkdir(sticky.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    ASSERT_EQ(::chown(sticky.c_str(), 65534, 65534), 0);
    EXPECT_TRUE(PrivateDirectory(sticky + "/mine/state").exists());
}

TEST(PrivateDirectory, TheDirectoryOfAFileIsWhatStandsBeforeItsLastSlash)
{
    EXPECT_EQ(PrivateDirectory::of("/home/u/.local/state/vantrel/power-schemes.json"), "/home/u/.local/state/vantrel");
    EXPECT_EQ(PrivateDirectory::of("/power.json"), "/");
    EXPECT_EQ(PrivateDirectory::of("power.json"), ".");
    EXPECT_EQ(PrivateDirectory::of("state/power.json"), "state");
}

} // namespace
