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

TEST(PrivateDirectory, TheDirectoryOfAFileIsWhatStandsBeforeItsLastSlash)
{
    EXPECT_EQ(PrivateDirectory::of("/home/u/.local/state/vantrel/power-schemes.json"), "/home/u/.local/state/vantrel");
    EXPECT_EQ(PrivateDirectory::of("/power.json"), "/");
    EXPECT_EQ(PrivateDirectory::of("power.json"), ".");
    EXPECT_EQ(PrivateDirectory::of("state/power.json"), "state");
}

} // namespace
