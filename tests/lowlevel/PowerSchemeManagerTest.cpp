/*
 * Exercises listing, choosing, switching and recording power schemes, once as Windows major
 * version 5 and once as 6. The fixture points the policy store at a file in a temporary directory
 * and starts a machine of the version under test, from which PowerSchemeManager::create picks the
 * XP or the Vista form. Tests save a policy, act through the manager and read the outcome back
 * with win32::loadPowerPolicy, so that they see what reached the store and not just what the
 * manager reports. The policy and the environment variable are set before the manager is created.
 */
#include "lowlevel/PowerSchemeError.h"
#include "lowlevel/PowerSchemeManager.h"
#include "lowlevel/PowerSchemeManager_Vista.h"
#include "lowlevel/PowerSchemeManager_XP.h"
#include "lowlevel/PowerScheme_Vista.h"
#include "lowlevel/PowerScheme_XP.h"
#include "lowlevel/PreviousPowerScheme.h"
#include "platform/sim/Machine.h"
#include "platform/sim/Profile.h"
#include "platform/win32/PowerPolicyStore.h"
#include "platform/win32/PowrProf.h"
#include "platform/win32/Win32Exports.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <sys/stat.h>

using win32::PowerPolicyState;
using win32::PowerSchemeRecord;

namespace {

// Minimum and maximum are the scheme's processor limits. Both at 100 make it a candidate for the
// fixed scheme; a range such as 5 to 100 does not.
PowerSchemeRecord record(const char* guid, const char* name, unsigned minimum, unsigned maximum)
{
    PowerSchemeRecord r;
    win32::guidFromString(guid, r.guid);
    r.name = name;
    r.minimum = minimum;
    r.maximum = maximum;
    return r;
}

const char* const balancedGuid = "381b4222-f694-41f0-9685-ff5bb260df2e";
const char* const highGuid = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
const char* const ultimateGuid = "e9a42b02-d5df-448d-aa00-03f14749eb61";

// A machine of the given Windows major version and a private power-policy store.
class PowerSchemeTest : public ::testing::TestWithParam<int>
{
protected:
    // The store path is set first so that nothing done later can touch the user's own file. Both
    // manager forms are reset, not just the one under test, because tests of the other version run
    // in the same process.
    void SetUp() override
    {
        setenv("VANTREL_POWER_STATE", m_dir.filePath("power.json").toUtf8().constData(), 1);
        sim::Profile profile = sim::Profile::preset("vesk");
        profile.os.major = static_cast<uint32_t>(GetParam());
        m_machine.reset(new sim::ScopedMachine(profile));
        PowerSchemeManager_Vista::resetForTests();
        PowerSchemeManager_XP::resetForTests();
    }
    // The machine and the directory are still there at this point; they go when the fixture is
    // destroyed, the machine first because it is declared after the directory.
    void TearDown() override
    {
        unsetenv("VANTREL_POWER_STATE");
        PowerSchemeManager_Vista::resetForTests();
        PowerSchemeManager_XP::resetForTests();
    }
    // active is an index into schemes. The ASSERT inside ends this helper alone, so a failed save
    // is reported but the calling test goes on.
    void store(std::vector<PowerSchemeRecord> schemes, int active)
    {
        PowerPolicyState state;
        state.schemes = schemes;
        state.active = active;
        ASSERT_TRUE(win32::savePowerPolicy(state));
    }
    std::unique_ptr<PowerSchemeManager> create()
    {
        return std::unique_ptr<PowerSchemeManager>(PowerSchemeManager::create());
    }
    bool isVista() const { return GetParam() >= 6; }

    QTemporaryDir m_dir;
    std::unique_ptr<sim::ScopedMachine> m_machine;
};

} // namespace

TEST_P(PowerSchemeTest, FormFollowsWindowsVersion)
{
    auto manager = create();
    if (isVista())
        EXPECT_NE(dynamic_cast<PowerSchemeManager_Vista*>(manager.get()), nullptr);
    else
        EXPECT_NE(dynamic_cast<PowerSchemeManager_XP*>(manager.get()), nullptr);
}

TEST_P(PowerSchemeTest, HighPerformanceSchemeIsFixedAndActivationReachesTheStore)
{
    store({record(balancedGuid, "Balanced", 5, 100), record(highGuid, "High performance", 100, 100)}, 0);
    auto manager = create();
    ASSERT_EQ(manager->schemes().size(), 2u);
    EXPECT_EQ(manager->schemes()[0]->name(), L"Balanced");
    ASSERT_NE(manager->fixedScheme(), nullptr);
    EXPECT_EQ(manager->fixedScheme()->name(), L"High performance");

    // This pointer is used again after the switch below, so the scheme behind it has to stay valid
    // across activateFixedScheme and further activeScheme calls.
    const PowerScheme* saved = manager->activeScheme();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->name(), L"Balanced");
    EXPECT_TRUE(manager->activateFixedScheme());
    // Read from the store: the active index moved from 0 to 1, the place of "High performance" in
    // the list.
    EXPECT_EQ(win32::loadPowerPolicy().active, 1);
    // Compared with equals and not by address, since the active and the fixed scheme may be
    // separate objects for the same scheme.
    EXPECT_TRUE(manager->activeScheme()->equals(*manager->fixedScheme()));

    EXPECT_TRUE(manager->setActive(*saved));
    EXPECT_EQ(win32::loadPowerPolicy().active, 0);
}

// A disk that fills (here a file-size limit below the size of either file): the switch and
// the record of the scheme to put back fail, and the store and the earlier record stay whole.
TEST_P(PowerSchemeTest, WritesThatCannotCompleteKeepTheStoreAndTheRecordWhole)
{
    store({record(balancedGuid, "Balanced", 5, 100), record(highGuid, "High performance", 100, 100)}, 0);
    const QString storePath = m_dir.filePath("power.json");
    const QString recordPath = storePath + ".previous";
    {
        // The inner block closes the file, which flushes it, before its content is read back as
        // the reference.
        QFile earlierRecord(recordPath);
        ASSERT_TRUE(earlierRecord.open(QIODevice::WriteOnly));
        earlierRecord.write("1\nPower saver\n");
    }
    // A file that cannot be opened reads as empty, so a store or record that vanished would differ
    // from its earlier content.
    auto readAll = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray storeBefore = readAll(storePath);
    const QByteArray recordBefore = readAll(recordPath);
    auto manager = create();
    ASSERT_NE(manager->activeScheme(), nullptr);
    PreviousPowerScheme previous("vantrel-test-mutex");
    {
        // The limit is confined to this block, with the manager created before it and the files
        // compared after it. Eight bytes are fewer than even the 14 of the earlier record.
        FileSizeLimit full(8);
        EXPECT_FALSE(previous.record(*manager->activeScheme()));
        EXPECT_FALSE(manager->activateFixedScheme());
    }
    EXPECT_TRUE(readAll(storePath) == storeBefore);
    EXPECT_TRUE(readAll(recordPath) == recordBefore);
    // Hidden files are listed too, so a leftover temporary file of either failed write would show
    // up here.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"power.json", "power.json.previous"}));
}

// On a home that has never seen the program neither the store's directory nor its parents
// exist: the record, written first, and the store each make them, private to the user.
TEST_P(PowerSchemeTest, TheStoreAndTheRecordMakeTheirDirectoriesPrivateToTheUser)
{
    const QString state = m_dir.filePath("home/.local/state/vantrel");
    // Replaces the path chosen in SetUp, and has to do so before the manager is created. TearDown
    // unsets it like the other.
    setenv("VANTREL_POWER_STATE", (state + "/power-schemes.json").toUtf8().constData(), 1);
    auto manager = create();
    // No store file exists yet, and still there must be an active scheme to record.
    ASSERT_NE(manager->activeScheme(), nullptr);
    // Checks all four levels, because a directory made on the way could be left open to others
    // while the last one is private. The mask 0777 strips the file-type bits from st_mode, and
    // what tells which step failed.
    auto privateDirectories = [&](const char* what) {
        for (const QString& made : {m_dir.filePath("home"), m_dir.filePath("home/.local"),
                                    m_dir.filePath("home/.local/state"), state}) {
            struct stat st{};
            ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &st), 0) << what << ": " << made.toStdString();
            EXPECT_EQ(st.st_mode & 0777, 0700u) << what << ": " << made.toStdString();
        }
    };

    PreviousPowerScheme previous("vantrel-test-mutex");
    EXPECT_TRUE(previous.record(*manager->activeScheme())) << previous.failure();
    EXPECT_TRUE(QFile::exists(state + "/power-schemes.json.previous"));
    privateDirectories("record");

    // Removes what the record has made; otherwise those directories would satisfy the second check
    // and the store would not have to create any.
    ASSERT_TRUE(QDir(m_dir.filePath("home")).removeRecursively());
    EXPECT_TRUE(manager->activateFixedScheme());
    EXPECT_TRUE(manager->activeScheme()->equals(*manager->fixedScheme()));
    privateDirectories("store");
}

TEST_P(PowerSchemeTest, LastQualifyingSchemeWins)
{
    // Two schemes qualify, at index 0 and index 2, with one between them that does not. Stopping
    // at the first match would give "High performance".
    store({record(highGuid, "High performance", 100, 100), record(balancedGuid, "Balanced", 5, 100),
           record(ultimateGuid, "Ultimate", 100, 100)}, 1);
    auto manager = create();
    ASSERT_NE(manager->fixedScheme(), nullptr);
    EXPECT_EQ(manager->fixedScheme()->name(), L"Ultimate");
}

TEST_P(PowerSchemeTest, NoQualifyingSchemeOrUnreadableValues)
{
    PowerSchemeRecord unreadable = record(highGuid, "Unreadable", 100, 100);
    // With limits of 100 and 100 it would qualify; the unreadable values alone rule it out. It
    // still counts in the list of schemes.
    unreadable.hasProcessorValues = false;
    store({record(balancedGuid, "Balanced", 5, 100), unreadable}, 0);
    auto manager = create();
    EXPECT_EQ(manager->schemes().size(), 2u);
    EXPECT_EQ(manager->fixedScheme(), nullptr);
    // Without a fixed scheme there is nothing to switch to: the call reports failure and the store
    // keeps index 0.
    EXPECT_FALSE(manager->activateFixedScheme());
    EXPECT_EQ(win32::loadPowerPolicy().active, 0);
}

TEST_P(PowerSchemeTest, FailedActiveQueryAndActivation)
{
    PowerPolicyState state = win32::defaultPowerPolicy();
    // The two failures are independent in the policy: the first makes the active scheme unknown,
    // the second makes the switch fail.
    state.activeQueryFails = true;
    state.activationFails = true;
    ASSERT_TRUE(win32::savePowerPolicy(state));
    auto manager = create();
    EXPECT_EQ(manager->activeScheme(), nullptr);
    EXPECT_FALSE(manager->activateFixedScheme());
}

// The newer form hands over the active scheme by pointer; a success without one is no answer.
TEST_P(PowerSchemeTest, SuccessfulActiveQueryWithoutASchemeIsNoActiveScheme)
{
    if (!isVista())
        return;
    PowerPolicyState state = win32::defaultPowerPolicy();
    state.activeQueryGivesNull = true;
    ASSERT_TRUE(win32::savePowerPolicy(state));
    auto manager = create();
    EXPECT_EQ(manager->activeScheme(), nullptr);
    // Not knowing the current scheme must not prevent the switch to the fixed one.
    EXPECT_TRUE(manager->activateFixedScheme());
}

TEST_P(PowerSchemeTest, SchemeOfTheOtherFormIsRefused)
{
    auto manager = create();
    PowerScheme_XP xp(1, L"High performance");
    GUID guid;
    win32::guidFromString(highGuid, guid);
    PowerScheme_Vista vista(L"High performance", guid);
    // The cast gives both branches the common base type, so the reference binds to the existing
    // object without a copy. Both schemes bear the same name, so the refusal must rest on the
    // form.
    const PowerScheme& other = isVista() ? static_cast<const PowerScheme&>(xp) : vista;
    EXPECT_FALSE(manager->setActive(other));
    EXPECT_EQ(win32::loadPowerPolicy().active, 0);
    // Checked in both directions, because each class has to reject the other's type itself.
    EXPECT_FALSE(xp.equals(vista));
    EXPECT_FALSE(vista.equals(xp));
}

TEST_P(PowerSchemeTest, MissingModuleAndFunctions)
{
    struct Case {
        const char* missing; // null: the whole module
        const char* text;
    };
    const std::vector<Case> vista = {
        {nullptr, "Could not load PowrProf.dll"},
        {"PowerReadFriendlyName", "PowerReadFriendlyName not found in PowrProf.dll"},
        {"PowerGetActiveScheme", "PowerGetActiveScheme not found in PowrProf.dll"}};
    const std::vector<Case> xp = {
        {nullptr, "Could not load PowrProf.dll"},
        {"EnumPwrSchemes", "EnumPwrSchemes not found in PowrProf.dll"},
        {"SetActivePwrScheme", "SetActivePwrScheme not found in PowrProf.dll"}};
    // The functions of both forms. saved below is filled in this order, so one index serves both
    // arrays.
    const char* all[] = {"PowerEnumerate", "PowerReadFriendlyName", "PowerReadACValue",
                         "PowerSetActiveScheme", "PowerGetActiveScheme", "EnumPwrSchemes",
                         "ReadProcessorPwrScheme", "GetActivePwrScheme", "SetActivePwrScheme"};
    // Keep the real functions to put them back.
    HMODULE module = LoadLibraryA("PowrProf.dll");
    ASSERT_NE(module, nullptr);
    std::vector<FARPROC> saved;
    for (const char* name : all)
        saved.push_back(GetProcAddress(module, name));

    for (const Case& c : isVista() ? vista : xp) {
        // Every pass starts from an unregistered module, which drops what the pass before had put
        // in. A row with a null name leaves it so; the others register all functions but the named
        // one.
        win32::unregisterModule("powrprof.dll");
        // The null test also guards the comparison below, since a std::string must not be compared
        // with a null pointer.
        if (c.missing)
            for (std::size_t i = 0; i < saved.size(); ++i)
                if (std::string(all[i]) != c.missing)
                    win32::registerExport("powrprof.dll", all[i], saved[i]);
        try {
            create();
            // Reached only if create did not throw.
            ADD_FAILURE() << c.text;
        } catch (const PowerSchemeError& e) {
            EXPECT_EQ(std::string(e.what()), c.text);
        }
    }
    // The registered exports are shared by the whole process, so they are put back for the tests
    // that follow.
    win32::unregisterModule("powrprof.dll");
    for (std::size_t i = 0; i < saved.size(); ++i)
        win32::registerExport("powrprof.dll", all[i], saved[i]);
    // The managers are not reset after the failures above, so this also shows that a failed lookup
    // is not remembered.
    EXPECT_NO_THROW(create());
}

INSTANTIATE_TEST_SUITE_P(WindowsVersions, PowerSchemeTest, ::testing::Values(5, 6),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Makes the test names end in XP or Vista instead of a bare index.
                             return info.param >= 6 ? std::string("Vista") : std::string("XP");
                         });
