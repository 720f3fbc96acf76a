/*
 * Exercises the Win32 calls provided on this platform: named mutexes backed by lock files, version
 * resources, system and firmware queries, run-time lookup of exports, error texts, device
 * enumeration and the handle table. The mutex tests share a fixture that points the state and
 * runtime directories into a temporary directory and can start this same executable again as a
 * second process. Tests that depend on the hardware or the operating system install a simulated
 * machine for their scope. Where an error code matters, GetLastError is read right after the call
 * under test, since a later call may overwrite it.
 */
#include "platform/sim/Machine.h"
#include "platform/sim/ToolsDevice.h"
#include "platform/win32/HandleTable.h"
#include "platform/win32/NamedMutex.h"
#include "platform/win32/Win32.h"
#include "platform/win32/Win32Exports.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Lock files go to a state directory of this test alone; the session's runtime directory is
// elsewhere, as it is for a user whose sessions name different ones.
class NamedMutexes : public ::testing::Test
{
protected:
    // Both variables are saved, along with whether they were set at all, before they are
    // overridden. Neither directory is created here, so a test that does not make the state
    // directory itself leaves that to the first CreateMutexA.
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        for (const char* name : {"VANTREL_POWER_STATE", "XDG_RUNTIME_DIR"})
            saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        // The lock directory follows from this path: lock files go into the directory of the state
        // file, which is the one lockDir() names.
        qputenv("VANTREL_POWER_STATE", runtime.filePath("state/power-schemes.json").toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", runtime.filePath("session").toLocal8Bit());
    }
    void TearDown() override
    {
        // A variable that was unset before is unset again, because an empty value is not the same
        // as a missing one.
        for (const Saved& variable : saved) {
            if (variable.set)
                qputenv(variable.name, variable.value);
            else
                qunsetenv(variable.name);
        }
    }
    QString lockDir() const { return runtime.filePath("state"); }

    // What CreateMutexA answers in another process of this user, whose session names that
    // runtime directory (none when null): 1 when the mutex exists already, 0 when not, 2
    // when it could not be made.
    int otherProcessSees(const char* runtimeDirectory) const
    {
        QProcess probe;
        // The child inherits what SetUp put into the environment, so VANTREL_POWER_STATE is the
        // same in both processes and the runtime directory is what differs.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VANTREL_MUTEX_PROBE", "1");
        if (runtimeDirectory) {
            env.insert("XDG_RUNTIME_DIR", runtime.filePath(runtimeDirectory));
        } else {
            // Qt then makes its own runtime directory in TMPDIR: here, not in the system's.
            env.remove("XDG_RUNTIME_DIR");
            env.insert("TMPDIR", runtime.path());
        }
        probe.setProcessEnvironment(env);
        // Starts this test executable again with a filter that leaves just the probe test; its
        // exit code carries the answer.
        probe.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=NamedMutexProbe.InAnotherProcess"});
        // A probe that does not finish within 30 seconds is killed and then waited for. It gives
        // -1, as does one that crashed, so neither can be mistaken for one of the three answers.
        if (!probe.waitForFinished(30000)) {
            probe.kill();
            probe.waitForFinished(5000);
            return -1;
        }
        return probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
    }

    // One environment variable as it was before the test; the flag tells an unset variable from an
    // empty one.
    struct Saved
    {
        const char* name;
        bool set;
        QByteArray value;
    };

    // Deletes the directory with all its contents when the fixture is destroyed, which is after
    // TearDown.
    QTemporaryDir runtime;
    std::vector<Saved> saved;
};

TEST_F(NamedMutexes, SecondCreatorSeesAlreadyExists)
{
    HANDLE first = CreateMutexA(nullptr, FALSE, "XVR_Vantrel");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // A repeated name still gives a valid handle. The caller learns that the mutex existed from
    // the last error, not from the handle.
    HANDLE second = CreateMutexA(nullptr, FALSE, "XVR_Vantrel");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE other = CreateMutexA(nullptr, FALSE, "XVR_Other");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(CloseHandle(other));

    // With both handles to this name closed the mutex is gone, so the name counts as new again.
    HANDLE again = CreateMutexA(nullptr, FALSE, "XVR_Vantrel");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(again);
    // The directory was made by the first CreateMutexA of this test, with access for its owner
    // alone.
    struct stat st;
    ASSERT_EQ(stat(lockDir().toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Run in a separate process by the tests below: reports what CreateMutexA answered there.
TEST(NamedMutexProbe, InAnotherProcess)
{
    // An ordinary run of the whole executable skips here, since otherProcessSees() sets the
    // variable just for its child.
    if (!qEnvironmentVariableIsSet("VANTREL_MUTEX_PROBE"))
        GTEST_SKIP() << "only run as the probe process";
    HANDLE h = CreateMutexA(nullptr, FALSE, "XVR_Vantrel");
    // _exit ends the process at once, without a gtest summary or static destructors, so the exit
    // code is exactly the answer below. It does not write out stdio buffers either, hence the
    // flush before it.
    std::fflush(stdout);
    _exit(h == nullptr ? 2 : GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0);
}

TEST_F(NamedMutexes, AnotherProcessSeesItUntilThisOneCloses)
{
    HANDLE mine = CreateMutexA(nullptr, FALSE, "XVR_Vantrel");
    ASSERT_NE(mine, nullptr);
    // The probe has ended when this returns, and its own handle with it. The second probe
    // therefore depends on nothing but the handle of this process.
    EXPECT_EQ(otherProcessSees("session"), 1);
    CloseHandle(mine);
    EXPECT_EQ(otherProcessSees("session"), 0);
}

// Two sessions of one user (a desktop terminal, a cron job, ssh, su) may name different
// runtime directories, or none: the lock lives beside the state they would share, so every
// session meets it.
TEST_F(NamedMutexes, EverySessionOfTheUserMeetsTheLock)
{
    HANDLE mine = CreateMutexA(nullptr, FALSE, "XVR_Vantrel");
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(QFileInfo::exists(lockDir() + "/mutex-XVR_Vantrel"));
    // Neither probe shares the runtime directory of this process, but both inherit its state path,
    // so both must find the mutex taken.
    EXPECT_EQ(otherProcessSees("another-session"), 1);
    EXPECT_EQ(otherProcessSees(nullptr), 1);
    CloseHandle(mine);
}

// A state directory that is not there yet (a home that has never seen the program) is made,
// private to the user, and the mutex keeps a second instance out as ever.
TEST_F(NamedMutexes, AMissingStateDirectoryIsMadePrivate)
{
    // Four levels are missing here: home, .local, state and vantrel. The loop below looks at the
    // first two and the last, because the parents made on the way must be private as well, not
    // just the directory that holds the lock.
    const QString missing = runtime.filePath("home/.local/state/vantrel");
    qputenv("VANTREL_POWER_STATE", (missing + "/power-schemes.json").toLocal8Bit());
    HANDLE first = CreateMutexA(nullptr, FALSE, "XVR_Vantrel");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE second = CreateMutexA(nullptr, FALSE, "XVR_Vantrel");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    for (const QString& made : {runtime.filePath("home"), runtime.filePath("home/.local"), missing}) {
        struct stat st;
        ASSERT_EQ(stat(made.toLocal8Bit().constData(), &st), 0) << made.toStdString();
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(missing + "/mutex-XVR_Vantrel"));
    CloseHandle(second);
    CloseHandle(first);
}

TEST_F(NamedMutexes, NamesCannotLeaveTheDirectory)
{
    // The dots, slashes and backslash of the name must not act as a path: the lock directory ends
    // up with exactly one file, and no escape entry appears next to it.
    HANDLE h = CreateMutexA(nullptr, FALSE, "../../escape/Global\\name");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(QDir(lockDir()).entryList(QDir::Files).size(), 1);
    EXPECT_FALSE(QFile::exists(runtime.filePath("escape")));
    CloseHandle(h);
}

TEST_F(NamedMutexes, PlantedLinksAreRefused)
{
    // The directory itself is a link to a place someone else chose.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), lockDir()));
    // The link leads to an existing directory of the same user, so it is the link itself that
    // causes the refusal, not the state of its target.
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "XVR_Vantrel"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // QFile::remove deletes the link and not the directory behind it, which frees the name for a
    // real directory.
    ASSERT_TRUE(QFile::remove(lockDir()));

    // The lock file is a link.
    ASSERT_TRUE(QDir().mkdir(lockDir()));
    // The mode given by mkdir depends on the umask. Setting it to 0700 makes sure that the
    // directory passes and the link inside it is what gets refused.
    ASSERT_EQ(chmod(lockDir().toLocal8Bit().constData(), 0700), 0);
    // The target does not exist, so opening the lock file through the link would create it. Its
    // absence afterwards shows that the link was not followed.
    QString target = elsewhere.filePath("victim");
    ASSERT_TRUE(QFile::link(target, lockDir() + "/mutex-XVR_Vantrel"));
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "XVR_Vantrel"), nullptr);
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(NamedMutexes, DirectoryOpenToOthersIsRefused)
{
    ASSERT_TRUE(QDir().mkdir(lockDir()));
    // The umask would normally strip write access for others from a new directory, so chmod sets
    // it. An existing directory is judged by its mode and refused, while a missing one is made
    // with 0700.
    ASSERT_EQ(chmod(lockDir().toLocal8Bit().constData(), 0777), 0);
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "XVR_Vantrel"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// A lock that cannot be taken tells where and why, so that start-up can say it.
TEST_F(NamedMutexes, ALockThatCannotBeTakenNamesItsPathAndWhy)
{
    // One way for the lock to fail. The loop below calls prepare after clearing away the previous
    // case, then compares path and reason exactly with what lastFailure() reports; path is the
    // directory or the lock file, whichever is at fault.
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        QString path;
        std::string reason;
    };
    const QString lockFile = lockDir() + "/mutex-XVR_Vantrel";
    // An ASSERT macro returns from the function it stands in, which here is the lambda. The lambda
    // must therefore return void, and a failed assertion in it does not stop the loop that called
    // it.
    auto makeLockDir = [&](mode_t mode) {
        ASSERT_TRUE(QDir().mkdir(lockDir()));
        ASSERT_EQ(chmod(lockDir().toLocal8Bit().constData(), mode), 0);
    };
    std::vector<Case> cases = {
        {"a directory that cannot be made",
         [&] {
             // A regular file takes the place of a parent directory, so blocker/state cannot be
             // made below it.
             QFile blocker(runtime.filePath("blocker"));
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
             // Overrides the state path for this case alone; the loop sets the usual one again
             // before the next case.
             qputenv("VANTREL_POWER_STATE", runtime.filePath("blocker/state/power.json").toLocal8Bit());
         },
         runtime.filePath("blocker/state"), "Not a directory"},
        {"a directory open to others", [&] { makeLockDir(0777); }, lockDir(), "Writable by all users"},
        {"a directory that is a link", [&] { ASSERT_TRUE(QFile::link(runtime.filePath("elsewhere"), lockDir())); },
         lockDir(), "Is a symbolic link"},
        {"a lock file that is a link",
         [&] {
             // The directory has to be acceptable here, so that the search for a fault gets as far
             // as the lock file.
             makeLockDir(0700);
             ASSERT_TRUE(QFile::link(runtime.filePath("victim"), lockFile));
         },
         lockFile, "Is a symbolic link"},
    };
    // Giving a directory to another user needs root, so this case is added just when the tests run
    // as root.
    if (geteuid() == 0)
        cases.push_back({"another user's directory",
                         [&] {
                             makeLockDir(0700);
                             ASSERT_EQ(chown(lockDir().toLocal8Bit().constData(), 65534, 65534), 0);
                         },
                         lockDir(), "Owned by another user"});
    // A group without an entry in the group database may have anybody.
    gid_t unknown = 60000;
    // Counts up from 60000 to the first group id without an entry. The id found becomes part of
    // the expected reason text.
    while (getgrgid(unknown) != nullptr)
        ++unknown;
    if (geteuid() == 0)
        cases.push_back({"a directory its group may write, whose members cannot be read",
                         [&] {
                             makeLockDir(0770);
                             // The owner is root, the user running the test, so the group's write
                             // permission is the one thing wrong with the directory.
                             ASSERT_EQ(chown(lockDir().toLocal8Bit().constData(), 0, unknown), 0);
                         },
                         lockDir(), "Writable by group " + std::to_string(unknown) + ", whose members cannot be read"});
    // Target of the directory link above, made so that the link does not dangle.
    ASSERT_TRUE(QDir().mkdir(runtime.filePath("elsewhere")));
    for (const Case& c : cases) {
        // The order matters. Links left by the previous case are deleted first, so that
        // removeRecursively cannot empty the directory behind one. On a real directory
        // QFile::remove fails without effect, and the last call deletes it with its contents.
        QFile::remove(lockFile);
        QFile::remove(lockDir());
        QDir(lockDir()).removeRecursively();
        qputenv("VANTREL_POWER_STATE", runtime.filePath("state/power-schemes.json").toLocal8Bit());
        c.prepare();
        EXPECT_EQ(CreateMutexA(nullptr, FALSE, "XVR_Vantrel"), nullptr) << c.name;
        // Read directly after the failed call, since it describes the last failure.
        const win32::NamedMutex::Failure failure = win32::NamedMutex::lastFailure();
        EXPECT_EQ(failure.path, c.path.toStdString()) << c.name;
        EXPECT_EQ(failure.reason, c.reason) << c.name;
    }
    EXPECT_FALSE(QFileInfo::exists(runtime.filePath("victim")));
}

TEST(Win32, ModuleVersionResourceIsTheBuildVersion)
{
    char path[260] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
    ASSERT_GT(length, 0u);
    // A path that did not fit would give the full buffer size, so the strict bound also rules out
    // a truncated one.
    ASSERT_LT(length, DWORD(sizeof(path)));
    // Starts at a value other than 0, so that the check below shows that the call really sets it
    // to 0.
    DWORD handle = 7;
    DWORD size = GetFileVersionInfoSizeA(path, &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    // GPTR asks for fixed, zeroed memory, for which the handle is the pointer itself. That is why
    // block can be passed on without GlobalLock.
    HGLOBAL block = GlobalAlloc(GPTR, size);
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, block));
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoLength = 0;
    // A lone backslash selects the fixed root block. The pointer returned leads into block and
    // must not be used after GlobalFree.
    ASSERT_TRUE(VerQueryValueA(block, "\\", reinterpret_cast<LPVOID*>(&info), &infoLength));
    EXPECT_EQ(infoLength, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(info->dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(HIWORD(info->dwProductVersionMS), VANTREL_VERSION_MAJOR);
    EXPECT_EQ(LOWORD(info->dwProductVersionMS), VANTREL_VERSION_MINOR);
    EXPECT_EQ(HIWORD(info->dwProductVersionLS), VANTREL_VERSION_PATCH);
    EXPECT_EQ(LOWORD(info->dwProductVersionLS), VANTREL_VERSION_TWEAK);
    char* text = nullptr;
    // The string table name is language 0409, US English, followed by code page 04b0, Unicode. It
    // has to match the resource exactly.
    ASSERT_TRUE(VerQueryValueA(block, "\\StringFileInfo\\040904b0\\ProductVersion",
                               reinterpret_cast<LPVOID*>(&text), &infoLength));
    EXPECT_STREQ(text, "3.4.0.0");
    EXPECT_FALSE(VerQueryValueA(block, "\\StringFileInfo\\040904b0\\Nothing", reinterpret_cast<LPVOID*>(&text),
                                &infoLength));
    // GlobalFree returns null on success and the handle on failure.
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GetFileVersionInfoSizeA("/no/such/file", &handle), 0u);
}

TEST(Win32, ModuleFileNameIsCutToTheBuffer)
{
    // The path needs more than four bytes, so three characters and a terminator are kept. The
    // return value is then the buffer size, not the number of characters copied, and the x fill
    // shows that the terminator was written.
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof(small)), 4u);
    EXPECT_EQ(small[3], '\0');
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(Win32, SystemInformationFollowsTheProfile)
{
    sim::Profile p = sim::Profile::preset("vesk");
    // The fields are changed before the machine is installed, with values unlikely to match the
    // host, so the answers below must come from the profile.
    p.os.processorCount = 6;
    p.os.major = 5;
    p.os.minor = 1;
    p.os.build = 2600;
    sim::ScopedMachine m(p);
    SYSTEM_INFO info;
    GetNativeSystemInfo(&info);
    EXPECT_EQ(info.dwNumberOfProcessors, 6u);
    // The mask has four bits set while the count is six, so it is not derived from processorCount.
    EXPECT_EQ(info.dwActiveProcessorMask, 0xFu);
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_EQ(info.wProcessorLevel, 0x10);

    OSVERSIONINFOA version;
    std::memset(&version, 0, sizeof(version));
    EXPECT_FALSE(GetVersionExA(&version)); // size not set
    // The size field tells the function which structure layout it may fill, so the caller has to
    // set it first; the zero left by memset is refused above.
    version.dwOSVersionInfoSize = sizeof(version);
    ASSERT_TRUE(GetVersionExA(&version));
    EXPECT_EQ(version.dwMajorVersion, 5u);
    EXPECT_EQ(version.dwMinorVersion, 1u);
    EXPECT_EQ(version.dwBuildNumber, 2600u);
    EXPECT_EQ(version.dwPlatformId, VER_PLATFORM_WIN32_NT);
}

TEST(Win32, FirmwareTypeShowsInTheVariableQuery)
{
    for (bool uefi : {false, true}) {
        sim::Profile p = sim::Profile::preset("vesk");
        p.os.uefi = uefi;
        sim::ScopedMachine m(p);
        // With no buffer the call returns 0 on either kind of firmware, so the error code carries
        // the answer: ERROR_INVALID_FUNCTION means firmware without variables, and another error
        // means UEFI.
        EXPECT_EQ(GetFirmwareEnvironmentVariableA("", "{00000000-0000-0000-0000-000000000000}", nullptr, 0), 0u);
        EXPECT_EQ(GetLastError() == ERROR_INVALID_FUNCTION, !uefi);
    }
}

TEST(Win32, RunTimeLookup)
{
    HMODULE kernel = LoadLibraryA("Kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    // Module names match regardless of case and with or without the .dll ending, so both spellings
    // give one handle.
    EXPECT_EQ(GetModuleHandleA("KERNEL32"), kernel);
    FARPROC proc = GetProcAddress(kernel, "GetSystemFirmwareTable");
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(reinterpret_cast<PGetSystemFirmwareTable>(proc), &GetSystemFirmwareTable);
    EXPECT_EQ(GetProcAddress(kernel, "NoSuchFunction"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(LoadLibraryA("nosuch.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

    // An export by ordinal is registered as a number sign and the number. MAKEINTRESOURCEA(14)
    // passes the number itself where a name pointer is expected, and the lookup has to find the
    // same entry. GetTickCount serves just as an address to compare.
    win32::registerExport("testlib.dll", "#14", reinterpret_cast<FARPROC>(&GetTickCount));
    HMODULE lib = LoadLibraryA("TestLib.dll");
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(GetProcAddress(lib, MAKEINTRESOURCEA(14)), reinterpret_cast<FARPROC>(&GetTickCount));
    // Unregistering takes the name without its ending, after which the module can no longer be
    // loaded.
    win32::unregisterModule("testlib");
    EXPECT_EQ(LoadLibraryA("TestLib.dll"), nullptr);
}

TEST(Win32, FirmwareTableComesFromPhysicalMemory)
{
    sim::ScopedMachine m(QString("vesk"));
    // Without a buffer the call returns the size needed, and a second call fills a buffer of that
    // size. Read from the lowest byte up, the table id is 52 53 44 54, the letters RSDT, which are
    // also the first four bytes of the table.
    UINT size = GetSystemFirmwareTable(FIRMWARE_TABLE_PROVIDER_ACPI, 0x54445352 /* RSDT */, nullptr, 0);
    if (size == 0)
        GTEST_SKIP() << "the preset has no firmware tables";
    QByteArray table(int(size), '\0');
    ASSERT_EQ(GetSystemFirmwareTable(FIRMWARE_TABLE_PROVIDER_ACPI, 0x54445352, table.data(), size), size);
    EXPECT_EQ(table.left(4), QByteArray("RSDT"));
    EXPECT_EQ(GetSystemFirmwareTable(FIRMWARE_TABLE_PROVIDER_ACPI, 0x21212121, nullptr, 0), 0u);
}

TEST(Win32, ErrorTextsAreAllocatedAndFreed)
{
    char* text = nullptr;
    // With ALLOCATE_BUFFER the text argument is the address of a pointer that the call sets, hence
    // the cast. The caller owns the text and releases it with LocalFree.
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS
                                      | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                  nullptr, ERROR_ACCESS_DENIED, LANG_USER_DEFAULT,
                                  reinterpret_cast<LPSTR>(&text), 0, nullptr);
    ASSERT_GT(length, 0u);
    EXPECT_STREQ(text, "Access is denied.\r\n");
    EXPECT_EQ(LocalFree(text), nullptr);
    text = nullptr;
    // A code without a text gives 0 and leaves the pointer null, so there is nothing to free.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, 0x7FFF1234, 0,
                             reinterpret_cast<LPSTR>(&text), 0, nullptr),
              0u);
    EXPECT_EQ(text, nullptr);
}

TEST(Win32, DeviceLookupFollowsTheSizeProtocol)
{
    sim::ScopedMachine m(QString("vesk"));
    GUID cls;
    std::memcpy(&cls, sim::ToolsDevice::interfaceClassBytes(), sizeof(cls));
    HDEVINFO set = SetupDiGetClassDevsA(&cls, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVICE_INTERFACE_DATA data;
    std::memset(&data, 0, sizeof(data));
    data.cbSize = sizeof(data);
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &cls, 0, &data));
    // The simulated machine offers one interface, so index 1 ends the enumeration.
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &cls, 1, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    DWORD required = 0;
    // The first call has no buffer: it must fail, and in doing so it reports the size to allocate.
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &required, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::string path = sim::ToolsDevice::devicePath(0).toStdString();
    // Four bytes for cbSize, then the path and its terminator. The size of the structure is not
    // added, because it already includes the start of the path.
    EXPECT_EQ(required, 4 + path.size() + 1);
    std::vector<char> buffer(required);
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(buffer.data());
    // cbSize is the size of the fixed structure, not of the buffer, and identifies its layout. A
    // wrong value is refused even though the buffer is large enough.
    detail->cbSize = 5; // wrong size
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(set, &data, detail, required, nullptr, nullptr));
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailA(set, &data, detail, required, nullptr, nullptr));
    EXPECT_EQ(std::string(buffer.data() + 4), path);
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
    // The first call ended the set, so its handle is no longer valid and destroying it again must
    // fail.
    EXPECT_FALSE(SetupDiDestroyDeviceInfoList(set));

    // The path found through the interface class is the name that opens the device. The machine
    // counts open handles, so the check after CloseHandle would show one that leaked.
    HANDLE device = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    EXPECT_EQ(m->openDeviceHandles(), 1);
    DWORD returned = 0;
    unsigned char record[3] = {};
    EXPECT_FALSE(DeviceIoControl(device, 0xFFF02804, record, sizeof(record), record, sizeof(record), &returned,
                                 nullptr)); // short record
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(DeviceIoControl(device, 0xFFF02F00, record, sizeof(record), record, sizeof(record), &returned,
                                 nullptr)); // a code the device does not know
    EXPECT_TRUE(CloseHandle(device));
    EXPECT_FALSE(CloseHandle(device));
    EXPECT_EQ(m->openDeviceHandles(), 0);
    // A failed CreateFileA gives INVALID_HANDLE_VALUE, not null, so a null check would miss the
    // failure.
    EXPECT_EQ(CreateFileA("\\\\.\\Other", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
}

} // namespace

// Threads keep the handle they used last, and other threads open and close handles meanwhile:
// one closed elsewhere is gone at the keeper's next lookup, one left open is still found.
TEST(Win32, AHandleClosedByAnotherThreadIsGoneForThoseWhoKeptIt)
{
    struct Object : win32::HandleObject
    {
    };
    // The shared pointers are temporaries, so the test keeps no owner of its own. The plain
    // pointers from lookup are compared and never dereferenced.
    HANDLE kept = win32::HandleTable::add(std::make_shared<Object>());
    HANDLE closed = win32::HandleTable::add(std::make_shared<Object>());
    win32::HandleObject* keptObject = win32::HandleTable::lookup(kept);
    win32::HandleObject* seen[3] = {nullptr, nullptr, nullptr};
    std::thread user([&] {
        // This thread looks up one handle, then adds and removes another, and must still resolve
        // kept to the object that the main thread saw.
        seen[0] = win32::HandleTable::lookup(closed);
        HANDLE other = win32::HandleTable::add(std::make_shared<Object>());
        win32::HandleTable::remove(other);
        seen[1] = win32::HandleTable::lookup(kept);
    });
    // The join orders the writes to seen before the checks below, so the array needs no lock.
    user.join();
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[1], keptObject) << "closing another handle leaves this one alone";
    std::thread keeper([&] {
        // The result is dropped on purpose: the call makes this thread remember the handle. The
        // removal then runs in a further thread, because a removal by the keeper itself might
        // clear its own memory and hide a stale entry.
        win32::HandleTable::lookup(closed);
        std::thread closer([&] { EXPECT_TRUE(win32::HandleTable::remove(closed)); });
        closer.join();
        seen[2] = win32::HandleTable::lookup(closed);
    });
    keeper.join();
    EXPECT_EQ(seen[2], nullptr);
    EXPECT_TRUE(win32::HandleTable::remove(kept));
    EXPECT_EQ(win32::HandleTable::lookup(kept), nullptr);
}
