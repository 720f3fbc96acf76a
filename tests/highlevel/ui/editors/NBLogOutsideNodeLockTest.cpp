// The NB pages take node 0's register lock for one read-modify-write of a shared register;
// what they log about it (a failed access, a loaded value refused) is logged after the lock
// is released, and it names what failed.

#include "app/ConfigException.h"
#include "app/Configuration.h"
#include "app/FamilyFactory.h"
#include "app/LogStream.h"
#include "app/Logger.h"
#include "app/OStreamAppender.h"
#include "features/NBPStateTableListFactoryParam.h"
#include "highlevel/ui/editors/NBNodeSettings.h"
#include "highlevel/ui/editors/NBPStateEditorSorn.h"
#include "highlevel/ui/editors/NBPStateF5x170Group.h"
#include "highlevel/ui/editors/NBPStateFastMstateDisGroup.h"
#include "highlevel/ui/editors/NBPStateSornTexts.h"
#include "lowlevel/CPUTopology.h"
#include "platform/sim/Machine.h"
#include "tests/support/NodeLockLogProbe.h"
#include "tests/support/SimulatedPlatform.h"

#include <QCheckBox>
#include <QComboBox>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Provokes failures in the NB pages and checks where their log messages are written. Each case
// builds a page over a simulated platform, then adds a fault or spoils a stored key, then calls
// show, apply, save or loadFromConfig. A probe collects the log and counts the writes made while
// node 0's lock is held; that count must be 0 and the text must name the register or key. Values
// too wide for their field take another route, a ConfigException, and have a test of their own.
const sim::Access Read = sim::Access::Read;
const sim::Access Write = sim::Access::Write;
const uint32_t NBPS_LOCK = 1u << 20;
const uint32_t NBPS_CTRL_DIS = 1u << 30;

// The Mure DRAM controllers' FastMstateDis boxes over node 0.
struct FastMstateDis
{
    // The group receives pointers to the two boxes, so they are declared before it and outlive it
    // on destruction.
    explicit FastMstateDis(SimulatedPlatform& platform) : group(&platform.accessor(), 0, &dct0, &dct1)
    {
        // Showing comes before storing, so the configuration starts with node 0's own values and a
        // later load has every key of the group. A case then overrides just the key it is about.
        group.show();
        group.store();
    }
    QCheckBox dct0, dct1;
    NBPStateFastMstateDisGroup group;
};

// The D18F5x170 group of the Cadi and Mure editors over node 0.
struct F5x170
{
    explicit F5x170(SimulatedPlatform& platform)
        : group(&platform.accessor(), platform.topology().nodes().front(),
                {&loDis, &disOnP0, &threshold, &hi, &lo, &maxVal})
    {
        // The combo boxes need their entries before show can select one, and store comes last so
        // that it saves what was shown.
        group.fillBoxes();
        group.show();
        group.store();
    }
    QCheckBox loDis, disOnP0;
    QComboBox threshold, hi, lo, maxVal;
    NBPStateF5x170Group group;
};

// The Sorn, Pirk and Pirk2 editor of node 0 over the machine's NB table.
struct SornEditor
{
    explicit SornEditor(SimulatedPlatform& platform)
    {
        // The timer names are filled before the editor is built.
        fillResidencyTimerNames();
        fillC0TimerNames();
        tables.reset(FamilyFactory<NBPStateTable::NBPStateTableList, NBPStateTableListFactoryParam>::createForSystem(
            platform.accessor(), NBPStateTableListFactoryParam(&platform.accessor(), 0)));
        // The editor is given a plain pointer to the table list, which stays owned here. Declaring
        // the tables first means the editor is destroyed before them.
        editor.reset(new NBPStateEditorSorn(nullptr, &platform.accessor(), tables.get()));
    }
    std::unique_ptr<NBPStateTable::NBPStateTableList> tables;
    std::unique_ptr<NBPStateEditorSorn> editor;
};

// Adds a fault on a register of node 0. Cases call it after building the page, so construction
// still reads and writes normally and the failure falls on the action under test.
void fault(SimulatedPlatform& platform, int function, uint16_t offset, sim::Access access,
           sim::Fault::Mode mode = sim::Fault::Always)
{
    platform.machine().addFault(sim::Fault::pci(0, function, offset, access, mode));
}

struct Case
{
    const char* name;
    const char* preset;
    std::function<void(SimulatedPlatform&)> act;
    // In the first test this is looked up in the log; in the test of too wide values it is the key
    // that the exception must name.
    const wchar_t* logged; // a text the log must hold
};

class NBLogOutsideNodeLock : public ::testing::TestWithParam<Case>
{
protected:
    // The configuration is a process-wide singleton, so it is emptied on both sides of a test. The
    // logger is silenced in TearDown as well, which runs even when an expectation failed.
    void SetUp() override { Configuration::resetForTesting(); }
    void TearDown() override
    {
        rootLogger.setThreshold(LogLevel::NONE);
        Logger::removeGlobalAppenders();
        Configuration::resetForTesting();
    }
};

} // namespace

TEST_P(NBLogOutsideNodeLock, LoggedAfterTheLockIsReleased)
{
    const Case& c = GetParam();
    SimulatedPlatform platform(c.preset);

    // Made after the platform, so messages from building the machine are not captured.
    NodeLockLogCapture capture(L"nb-lock-test");
    NodeLockLogProbe& probe = capture.probe;

    c.act(platform);
    EXPECT_NE(std::wstring::npos, probe.str().find(c.logged)) << std::string(probe.str().begin(), probe.str().end());
    // Finding the text is not enough: a message written while the lock was held would pass the
    // search above and be counted here.
    EXPECT_EQ(0, probe.writesUnderLock);
}

INSTANTIATE_TEST_SUITE_P(
    Places, NBLogOutsideNodeLock,
    ::testing::Values(
        Case{"FastMstateDisSelectUnreadable", "mure",
             [](SimulatedPlatform& p) {
                 // The constructor has already shown the group once without a fault; the second
                 // show meets the unreadable DRAM controller select.
                 FastMstateDis page(p);
                 fault(p, 1, 0x10C, Read);
                 page.group.show();
             },
             L"D18F1x10C"},
        Case{"FastMstateDisSelectNotWritten", "mure",
             [](SimulatedPlatform& p) {
                 // The select can still be read here, but not written, so the controllers cannot
                 // be switched; the message must name the select and not D18F2x2E0.
                 FastMstateDis page(p);
                 fault(p, 1, 0x10C, Write);
                 page.group.apply();
             },
             L"D18F1x10C"},
        Case{"FastMstateDisSaveNotWritten", "mure",
             [](SimulatedPlatform& p) {
                 FastMstateDis page(p);
                 fault(p, 2, 0x2E0, Write);
                 page.group.apply();
             },
             L"D18F2x2E0"},
        Case{"FastMstateDisLoadNotWritten", "mure",
             [](SimulatedPlatform& p) {
                 // The same failing register as in the save case, reached through the load, with
                 // the values the constructor stored.
                 FastMstateDis page(p);
                 fault(p, 2, 0x2E0, Write);
                 page.group.loadFromConfig();
             },
             L"D18F2x2E0"},
        Case{"F5x170SaveNotWritten", "cadi",
             [](SimulatedPlatform& p) {
                 F5x170 page(p);
                 fault(p, 5, 0x170, Write);
                 page.group.apply(p.topology().nodes().front());
             },
             L"D18F5x170"},
        Case{"F5x170LoadNotWritten", "mure",
             [](SimulatedPlatform& p) {
                 F5x170 page(p);
                 fault(p, 5, 0x170, Write);
                 page.group.loadFromConfig();
             },
             L"D18F5x170"},
        Case{"SornSaveNotWritten", "sorn",
             [](SimulatedPlatform& p) {
                 SornEditor page(p);
                 fault(p, 6, 0x94, Write);
                 page.editor->save();
             },
             L"D18F6x94"},
        Case{"PirkLoadNotWritten", "pirk",
             [](SimulatedPlatform& p) {
                 SornEditor page(p);
                 // The field write fails; the VID write after it succeeds.
                 fault(p, 6, 0x90, Write, sim::Fault::Once);
                 page.editor->loadFromConfig();
             },
             L"D18F6x90"},
        Case{"Pirk2LoadUnderNbPsLock", "pirk2",
             [](SimulatedPlatform& p) {
                 sim::Machine& m = p.machine();
                 // Sets the lock bit and clears NbPsCtrlDis before the page is built. The stored
                 // key then asks for 1, so the load meets a locked register whose bit differs from
                 // the wanted one.
                 m.pokeNode(0, 6, 0x90, (m.peekNode(0, 6, 0x90) | NBPS_LOCK) & ~NBPS_CTRL_DIS);
                 SornEditor page(p);
                 nbkeys::writeNode(0, "NbPsCtrlDis", 1);
                 page.editor->loadFromConfig();
             },
             L"NbPsLock"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A loaded value wider than its field is neither logged under the lock nor skipped: the load
// throws the refusal before it takes the lock or writes (the load check refuses such a file
// before any page loads it; it was skipped with a warning while the rest was written).
TEST(NBLoadTooWide, IsRefusedBeforeTheLock)
{
    const Case cases[] = {
        Case{"FastMstateDisLoadTooWide", "mure",
             [](SimulatedPlatform& p) {
                 FastMstateDis page(p);
                 // The field is a single bit, so 2 is the smallest value that does not fit.
                 nbkeys::writeNode(0, "FastMstateDisDCT1", 2);
                 page.group.loadFromConfig();
             },
             L"FastMstateDisDCT1"},
        Case{"F5x170LoadTooWide", "cadi",
             [](SimulatedPlatform& p) {
                 F5x170 page(p);
                 // NbPstateLo has two bits and holds 0 to 3, so 9 is too wide.
                 nbkeys::writeNode(0, "NbPstateLo", 9);
                 page.group.loadFromConfig();
             },
             L"NbPstateLo"},
        Case{"SornLoadTooWide", "sorn",
             [](SimulatedPlatform& p) {
                 SornEditor page(p);
                 nbkeys::writeNode(0, "NbPsC0Timer", 9);
                 page.editor->loadFromConfig();
             },
             L"NbPsC0Timer"},
    };
    // This is a plain TEST without the fixture, so each round empties the configuration itself and
    // the end of the test does so once more.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Configuration::resetForTesting();
        SimulatedPlatform platform(c.preset);
        NodeLockLogCapture capture(L"nb-lock-test");
        try {
            c.act(platform);
            // Reached only when the load returned normally, which means the wide value was
            // accepted.
            ADD_FAILURE() << "the load took a value wider than its field";
        } catch (const ConfigException& refusal) {
            const std::wstring key(c.logged);
            // The key is narrowed character by character, which works because these names are
            // plain ASCII. The appended equals sign ties the match to the place where the refusal
            // quotes the value.
            EXPECT_NE(std::string(refusal.what()).find(std::string(key.begin(), key.end()) + " = "),
                      std::string::npos)
                << refusal.what();
            EXPECT_NE(std::string(refusal.what()).find("is wider than its register field"), std::string::npos);
        }
        EXPECT_EQ(0, capture.probe.writesUnderLock);
    }
    Configuration::resetForTesting();
}
