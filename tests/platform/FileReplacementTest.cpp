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

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct InPlaceFile;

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

    // What a child wrote to its report pipe, and its exit code once it has ended (-1 when it
    // did not exit by itself).
    static int reportOf(pid_t child, int report, std::string& seen)
    {
        char buffer[512];
        for (ssize_t got; (got = ::read(report, buffer, sizeof buffer)) > 0;)
            seen.append(buffer, static_cast<std::size_t>(got));
        ::close(report);
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    static bool replace(const std::string& file, const std::string& content, std::string& failure)
    {
        FileReplacement replacement(file);
        replacement.write(content);
        const bool done = replacement.commit();
        failure = replacement.failure();
        return done;
    }

    static int replaceInChild(const std::string& file, const std::string& content,
                              const std::string& temporaryDirectory, const std::function<bool()>& prepare,
                              std::string& seen);
    InPlaceFile inPlaceFile(const QByteArray& earlier);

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

// A file written in place is changed only once the whole new content has room: a new
// content that does not fit leaves the earlier bytes on every name of the file. Small
// contents wait in memory, large ones in a staged file; a shorter content ends the file.
TEST_F(FileReplacementTest, AFileWrittenInPlaceIsChangedOnlyWhenTheWholeContentFits)
{
    struct Case {
        const char* name;
        int earlier;
        int written;
        rlim_t limit; // 0: none
        const char* failure;
    };
    const Case cases[] = {
        {"small, over the limit", 3000, 5000, 4096, "File too large"},
        {"earlier over the limit already", 13474, 13500, 4096, "File too large"},
        {"large, over the limit", 3000, 200000, 143360, "File too large"},
        {"shorter", 13474, 10, 4096, ""},
        {"large, fits", 3000, 200000, 0, ""},
    };
    for (const Case& c : cases) {
        const std::string file = path("f");
        const std::string other = path("g");
        ::unlink(file.c_str());
        ::unlink(other.c_str());
        const QByteArray earlier(c.earlier, 'e');
        put(file, earlier);
        ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
        const ino_t inode = statOf(file).st_ino;
        std::string failure;
        bool done = false;
        {
            std::unique_ptr<FileSizeLimit> full(c.limit ? new FileSizeLimit(c.limit) : nullptr);
            done = replace(file, std::string(static_cast<std::size_t>(c.written), 'n'), failure);
        }
        const QByteArray expected = *c.failure ? earlier : QByteArray(c.written, 'n');
        EXPECT_EQ(done, !*c.failure) << c.name;
        EXPECT_EQ(failure, c.failure) << c.name;
        EXPECT_TRUE(contentOf(file) == expected) << c.name << ": " << contentOf(file).size() << " bytes";
        EXPECT_TRUE(contentOf(other) == expected) << c.name << ": " << contentOf(other).size() << " bytes";
        EXPECT_EQ(statOf(file).st_ino, inode) << c.name;
        EXPECT_EQ(files(), QStringList({"f", "g"})) << c.name;
    }
}

// A small disk of its own for the calling process: a tmpfs on the directory, in a mount
// namespace of its own (a user namespace of its own where the user may not make one). False
// where the system allows neither.
bool mountSmallDisk(const std::string& directory, const char* size)
{
    const uid_t user = ::geteuid();
    const gid_t group = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        auto put = [](const char* file, const std::string& text) {
            const int fd = ::open(file, O_WRONLY);
            const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            return ::close(fd) == 0 && written;
        };
        if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + std::to_string(user) + " 1")
            || !put("/proc/self/gid_map", "0 " + std::to_string(group) + " 1"))
            return false;
    }
    const std::string options = std::string("size=") + size;
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && ::mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// On a full disk, a file written in place keeps its earlier bytes on both its names, whether
// the new content waits in memory or is staged. The disk lives as long as the child that
// mounted it, which reports what it saw.
TEST_F(FileReplacementTest, AFileWrittenInPlaceOnAFullDiskKeepsTheEarlierContent)
{
    const std::string disk = path("disk");
    ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        if (!mountSmallDisk(disk, "256k"))
            ::_exit(77);
        const std::string file = disk + "/f";
        const QByteArray earlier(8000, 'e');
        put(file, earlier);
        if (::link(file.c_str(), (disk + "/g").c_str()) != 0)
            ::_exit(2);
        const int filler = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string block(4096, 'x');
        while (::write(filler, block.data(), block.size()) > 0) {
        }
        ::close(filler);
        std::string seen;
        for (std::size_t size : {std::size_t(20000), std::size_t(200000)}) {
            std::string failure;
            replace(file, std::string(size, 'n'), failure);
            seen += std::to_string(size) + ": " + failure;
            for (const char* name : {"/f", "/g"})
                seen += contentOf(disk + name) == earlier ? ", kept" : ", changed";
            seen += "\n";
        }
        const bool sent = ::write(report[1], seen.data(), seen.size()) == static_cast<ssize_t>(seen.size());
        ::_exit(sent ? 0 : 2);
    }
    ::close(report[1]);
    std::string seen;
    const int exitCode = reportOf(child, report[0], seen);
    if (exitCode == 77)
        GTEST_SKIP() << "no mount namespace of its own for a small disk";
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(seen, "20000: No space left on device, kept, kept\n"
                    "200000: No space left on device, kept, kept\n");
}

// From now on, every write to the descriptor fails with an I/O error, as a failing disk's
// would. False where the system lets no process filter its own calls.
bool failEveryWriteTo(int fd)
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(fd), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The descriptor through which this process has the file open, or -1.
int descriptorOf(const std::string& file)
{
    for (int fd = 0; fd < 1024; ++fd) {
        char target[4096];
        const ssize_t size = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
        if (size > 0 && std::string(target, static_cast<std::size_t>(size)) == file)
            return fd;
    }
    return -1;
}

// A write that fails once the room was there: while only the part beyond the earlier end was
// written, the earlier file is whole again; once its own bytes are being overwritten, the
// failure says that it is lost.
TEST_F(FileReplacementTest, AFileWrittenInPlaceThatIsCutAllTheSameSaysSo)
{
    struct Case {
        int written;
        const char* failure;
        bool kept; // else what the file holds is not known
    };
    const Case cases[] = {
        {5000, "Input/output error", true},
        {2000, "Input/output error; the earlier file is lost", false},
    };
    for (const Case& c : cases) {
        const std::string file = path("f");
        ::unlink(file.c_str());
        ::unlink(path("g").c_str());
        const QByteArray earlier(3000, 'e');
        put(file, earlier);
        ASSERT_EQ(::link(file.c_str(), path("g").c_str()), 0);
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(report[0]);
            FileReplacement replacement(file);
            replacement.write(std::string(static_cast<std::size_t>(c.written), 'n'));
            if (!failEveryWriteTo(descriptorOf(file)))
                ::_exit(77);
            const std::string seen = (replacement.commit() ? "committed: " : "") + replacement.failure();
            ::_exit(::write(report[1], seen.data(), seen.size()) == static_cast<ssize_t>(seen.size()) ? 0 : 2);
        }
        ::close(report[1]);
        std::string seen;
        const int exitCode = reportOf(child, report[0], seen);
        ASSERT_NE(exitCode, -1);
        if (exitCode == 77)
            GTEST_SKIP() << "no system call filter for this process";
        EXPECT_EQ(seen, c.failure) << c.written;
        if (c.kept) {
            EXPECT_TRUE(contentOf(file) == earlier) << c.written << ": " << contentOf(file).size() << " bytes";
        }
        EXPECT_TRUE(contentOf(path("g")) == contentOf(file)) << c.written;
        EXPECT_EQ(files(), QStringList({"f", "g"})) << c.written;
    }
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

// Root passes permission bits by its capabilities, also as root of a user namespace of its
// own; without them it obeys them as any user does. False where they cannot be given up.
bool obeyPermissionBits()
{
    if (::geteuid() != 0)
        return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    return ::syscall(SYS_capset, &header, none) == 0;
}

// How much of a content a child writes at a time.
const std::size_t pieceSize = 1000;

// A content whose every byte tells where it stands, so that a shifted or cut copy shows.
std::string numberedContent(std::size_t size)
{
    std::string content;
    for (std::size_t line = 0; content.size() < size; ++line)
        content += std::to_string(line) + " of a new content\n";
    content.resize(size);
    return content;
}

// A file written in place: one with a second hard link, in a directory the user may not
// write, so that neither a rename nor a staged file beside it is possible.
struct InPlaceFile
{
    std::string directory;
    std::string file;
    std::string link;
};

// Writes the content over the file, in pieces as a log's rows come, in a child process that
// obeys permission bits, with TMPDIR set to the directory (left as it is when empty), once
// `prepare` has made what the child needs; gives the child's exit code (77: `prepare` found
// no way) and what it saw: "committed" or the failure.
int FileReplacementTest::replaceInChild(const std::string& file, const std::string& content,
                                        const std::string& temporaryDirectory,
                                        const std::function<bool()>& prepare, std::string& seen)
{
    int report[2];
    if (::pipe(report) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        if (!prepare())
            ::_exit(77);
        if (!temporaryDirectory.empty())
            ::setenv("TMPDIR", temporaryDirectory.c_str(), 1);
        if (!obeyPermissionBits())
            ::_exit(2);
        FileReplacement replacement(file);
        for (std::size_t at = 0; at < content.size(); at += pieceSize)
            replacement.write(content.substr(at, pieceSize));
        const std::string said = replacement.commit() ? "committed" : replacement.failure();
        ::_exit(::write(report[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 2);
    }
    ::close(report[1]);
    return reportOf(child, report[0], seen);
}

InPlaceFile FileReplacementTest::inPlaceFile(const QByteArray& earlier)
{
    InPlaceFile made{path("in"), path("in/f"), path("in/g")};
    EXPECT_EQ(::mkdir(made.directory.c_str(), 0755), 0);
    put(made.file, earlier);
    EXPECT_EQ(::link(made.file.c_str(), made.link.c_str()), 0);
    EXPECT_EQ(::chmod(made.directory.c_str(), 0555), 0);
    return made;
}

// A user who may not write the directory cannot rename in it, nor stage the new content
// beside it: the file is written in place, and a large content waits in the temporary
// directory, or in memory where that directory is missing or may not be written.
TEST_F(FileReplacementTest, AFileInADirectoryTheUserCannotWriteIsWrittenInPlace)
{
    struct Case {
        const char* name;
        std::size_t size;
        const char* temporaryDirectory; // in the test's directory; "": as it is
    };
    const Case cases[] = {
        {"small", 3, ""},
        {"large", 200000, ""},
        {"large, temporary directory missing", 200000, "missing"},
        {"large, temporary directory not writable", 200000, "closed"},
    };
    ASSERT_EQ(::mkdir(path("closed").c_str(), 0555), 0);
    ASSERT_EQ(::chmod(m_dir.path().toLocal8Bit().constData(), 0755), 0);
    const InPlaceFile target = inPlaceFile("earlier");
    const ino_t inode = statOf(target.file).st_ino;
    for (const Case& c : cases) {
        const std::string content = numberedContent(c.size);
        const std::string temporary = *c.temporaryDirectory ? path(c.temporaryDirectory) : "";
        std::string seen;
        EXPECT_EQ(replaceInChild(target.file, content, temporary, [] { return true; }, seen), 0) << c.name;
        EXPECT_EQ(seen, "committed") << c.name;
        EXPECT_TRUE(contentOf(target.file) == QByteArray::fromStdString(content)) << c.name;
        EXPECT_TRUE(contentOf(target.link) == QByteArray::fromStdString(content)) << c.name;
        EXPECT_EQ(statOf(target.file).st_ino, inode) << c.name;
    }
    EXPECT_EQ(QDir(QString::fromStdString(target.directory)).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"f", "g"}));
    ::chmod(target.directory.c_str(), 0755);
}

// A temporary directory whose disk fills while the content waits there: what it took and the
// rest wait in memory, and the file written in place, whose own disk has room, gets all of it.
TEST_F(FileReplacementTest, AFileWrittenInPlaceNeedsNoRoomInTheTemporaryDirectory)
{
    const std::string temporary = path("temporary");
    ASSERT_EQ(::mkdir(temporary.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(m_dir.path().toLocal8Bit().constData(), 0755), 0);
    const InPlaceFile target = inPlaceFile("earlier");
    const std::string content = numberedContent(300000);
    // Room for about two of the pieces in which the content reaches the staging file.
    auto fillTheTemporaryDiskAlmost = [&temporary] {
        if (!mountSmallDisk(temporary, "256k"))
            return false;
        const int filler = ::open((temporary + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string room(128 * 1024, 'x');
        const bool filled = ::write(filler, room.data(), room.size()) == static_cast<ssize_t>(room.size());
        return ::close(filler) == 0 && filled && ::chmod(temporary.c_str(), 01777) == 0;
    };
    std::string seen;
    const int exitCode = replaceInChild(target.file, content, temporary, fillTheTemporaryDiskAlmost, seen);
    ::chmod(target.directory.c_str(), 0755);
    if (exitCode == 77)
        GTEST_SKIP() << "no mount namespace of its own for a small temporary disk";
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(seen, "committed");
    EXPECT_TRUE(contentOf(target.file) == QByteArray::fromStdString(content)) << contentOf(target.file).size();
    EXPECT_TRUE(contentOf(target.link) == QByteArray::fromStdString(content)) << contentOf(target.link).size();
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
