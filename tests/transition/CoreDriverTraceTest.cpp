/*
 * Checks the register traffic of the family drivers, not just their results. A test prepares a
 * simulated machine by poking registers or changing its profile, builds a driver on it, clears the
 * trace, runs a transition or a read, and then compares the recorded lines. The order matters:
 * boost settings are poked before the driver is built, because the drivers pick up the boosted
 * count by then, and the trace is cleared last so that it holds the tested call alone. The
 * parameterized tests apply one scenario to several families and differ only in the expected
 * values.
 */
#include "tests/transition/SimSystem.h"

#include "app/FamilyFactory.h"
#include "lowlevel/SystemAccessor.h"
#include "platform/sim/Machine.h"
#include "platform/sim/PStateModel.h"
#include "platform/sim/Profile.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateTable.h"
#include "transition/CorePStateTransitionerCadi.h"
#include "transition/CorePStateTransitionerMure.h"
#include "transition/CorePStateTransitionerPirk.h"
#include "transition/CorePStateTransitionerSorn.h"
#include "transition/CorePStateTransitionerTaly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
constexpr uint32_t C001_0071 = 0xC0010071u;
constexpr int F3 = 3;
constexpr int F4 = 4;
constexpr uint16_t DC = 0xDC;
constexpr uint16_t BOOST_CONTROL = 0x15C;

// rfind with position 0 can match only at the start of the line, so this is a prefix test. MSR and
// PCI writes both begin with "W " and both are kept, in trace order.
Lines writes(const Lines& lines)
{
    Lines result;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(result),
                 [](const std::string& l) { return l.rfind("W ", 0) == 0; });
    return result;
}

size_t count(const Lines& lines, const std::string& prefix)
{
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                             [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// Uppercase without leading zeros, as the trace prints values. The results are compared as text,
// so a different format would break the comparisons. A 64-bit value needs at most 16 digits plus
// the terminator.
std::string hex(uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
    return text;
}

// The cast is to a reference, so a machine with another kind of model throws std::bad_cast and
// does not yield a null pointer.
sim::PStateModel& model(SimSystem& system)
{
    return dynamic_cast<sim::PStateModel&>(system.machine().model());
}

// The index is the position in the table, boosted states included, unlike the software index used
// by software(). Both lookups use at(), so a wrong CPU or index throws.
CorePState& entry(SimSystem& system, int cpu, int index)
{
    return *system.tables().at(static_cast<size_t>(cpu))->pstates.at(static_cast<size_t>(index));
}

// The table entry of CPU 0 with this software index.
CorePState& software(SimSystem& system, int index)
{
    for (CorePState* p : system.tables().at(0)->pstates) {
        if (p->softwareIndex() == index)
            return *p;
    }
    throw std::runtime_error("no such P-state");
}

// Replaces one field of a node register and keeps the other bits. The mask is given unshifted:
// shift 8, mask 7 and value 3 clear bits 8 to 10 and then set 0x300. The value is not masked, so
// it must fit the field or it would spill into the neighbouring bits.
void setField(SimSystem& system, int function, uint16_t offset, unsigned shift, uint32_t mask, uint32_t value)
{
    const uint32_t old = system.machine().peekNode(0, function, offset);
    system.machine().pokeNode(0, function, offset, (old & ~(mask << shift)) | (value << shift));
}

} // namespace

TEST(TalyDriver, PStateControlRequestsTheSoftwareNumber)
{
    SimSystem system("taly");
    CorePStateTransitionerTaly driver(&system.accessor(), CorePStateTransitionerBase::PStateControl);
    // Fetched before the trace is cleared, so any register access made for the table stays out of
    // the compared lines.
    CorePState& p2 = software(system, 2);
    system.machine().clearTrace();
    EXPECT_TRUE(driver.transition(p2, false));
    const Lines lines = system.traceLines(0);
    EXPECT_EQ(writes(lines), Lines({"W msr C0010062 = 2"}));
    // The transition ends with the status read that returned the requested number; nothing is
    // accessed on CPU 0 after that.
    EXPECT_EQ(lines.back(), "R msr C0010063 = 2");
}

TEST(TalyDriver, AnUnservedSourceWritesNothingAndReadsOnlyTheNbFields)
{
    SimSystem system("taly");
    CorePStateTransitionerTaly driver(&system.accessor(), CorePStateTransitionerBase::BoostAware);
    CorePState& p1 = software(system, 1);
    system.machine().clearTrace();
    // The refusal comes before any hardware access, which the empty trace on the next line proves.
    EXPECT_FALSE(driver.transition(p1, false));
    EXPECT_TRUE(system.traceLines().empty());
    std::unique_ptr<CorePState> holder(p1.clone());
    // The read succeeds without touching an MSR, so the holder keeps the fid it was cloned with.
    EXPECT_TRUE(driver.readCurrent(*holder));
    EXPECT_EQ(count(system.traceLines(), "R msr"), 0u);
    EXPECT_EQ(holder->fid(), p1.fid());
}

TEST(TalyDriver, COFVIDDownFromAOneEntryLimitRaisesItFirst)
{
    SimSystem system("taly");
    // Sets the limit in bits 8 to 10 to 0, leaving number 0 as the only one in range. Moving down
    // needs number 1, so the driver has to raise the limit first.
    setField(system, F3, DC, 8, 7, 0);
    CorePStateTransitionerTaly driver(&system.accessor(), CorePStateTransitionerBase::COFVID);
    CorePState& p1 = software(system, 1);
    // Taken before the transition, which changes the status; the first request is expected to
    // repeat these fields.
    const uint64_t status = system.machine().peekMsr(0, C001_0071);
    system.machine().clearTrace();
    EXPECT_TRUE(driver.transition(p1, false));
    const Lines w = writes(system.traceLines());
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ((system.machine().peekNode(0, F3, DC) >> 8) & 7u, 1u);
    EXPECT_EQ(w[0].rfind("W pci 3:DC", 0), 0u);
    // The first request repeats the fields the core already runs, with bits 16 to 18 cleared to
    // number 0. Only the second brings in P1's fields, under number 1.
    EXPECT_EQ(w[1], "W msr C0010070 = " + hex(status & ~(7ull << 16)));
    // Layout of the request: fid from bit 0, did from bit 6, vid from bit 9, and the P-state
    // number from bit 16.
    const uint64_t fields = p1.fid() | (uint64_t(p1.did()) << 6) | (uint64_t(p1.vid()) << 9);
    EXPECT_EQ(w[2], "W msr C0010070 = " + hex(fields | (1ull << 16)));
}

TEST(TalyDriver, COFVIDUpFromNumberZeroStepsInsideTheRange)
{
    SimSystem system("taly");
    // A limit of 3 leaves room for number 1, so no PCI write is needed and two MSR writes are the
    // whole sequence.
    setField(system, F3, DC, 8, 7, 3);
    CorePStateTransitionerTaly driver(&system.accessor(), CorePStateTransitionerBase::COFVID);
    CorePState& p0 = software(system, 0);
    CorePState& p2 = software(system, 2);
    // The core runs P2's fields under number 0.
    const uint64_t p2Fields = p2.fid() | (uint64_t(p2.did()) << 6) | (uint64_t(p2.vid()) << 9);
    system.machine().pokeMsr(0, C001_0071, p2Fields);
    system.machine().clearTrace();
    EXPECT_TRUE(driver.transition(p0, false));
    const Lines w = writes(system.traceLines());
    ASSERT_EQ(w.size(), 2u);
    // Moving up asks for a lower number, and there is none below 0. The driver therefore requests
    // the current fields under number 1 first, and then P0's fields under number 0.
    EXPECT_EQ(w[0], "W msr C0010070 = " + hex(p2Fields | (1ull << 16)));
    const uint64_t p0Fields = p0.fid() | (uint64_t(p0.did()) << 6) | (uint64_t(p0.vid()) << 9);
    EXPECT_EQ(w[1], "W msr C0010070 = " + hex(p0Fields));
}

TEST(SornDriver, RefreshReadsTheBoostedCountAndTheFidOffset)
{
    SimSystem system("sorn");
    // Bits 2 to 4 hold the boosted count and bit 30 the flag: (1 << 30) | (3 << 2) is 0x4000000C,
    // read back as 3 and 1. It is poked before the driver is built because the test calls nothing
    // that would read it again.
    system.machine().pokeNode(0, F4, BOOST_CONTROL, (1u << 30) | (3u << 2));
    CorePStateTransitionerSorn driver(&system.accessor(), CorePStateTransitionerBase::BoostAware);
    EXPECT_EQ(driver.boostedCount(), 3);
    EXPECT_EQ(driver.fidOffsetFlag(), 1);
}

TEST(PirkDriver, Pirk2NeverReadsTheBoostControl)
{
    SimSystem system("pirk2");
    // Cleared before the driver is built, unlike in most tests here, so that reads made during
    // construction are caught too.
    system.machine().clearTrace();
    CorePStateTransitionerPirk driver(&system.accessor(), CorePStateTransitionerBase::BoostAware);
    EXPECT_FALSE(driver.isBoostCapable());
    EXPECT_EQ(driver.boostedCount(), 0);
    EXPECT_EQ(count(system.traceLines(), "R pci 4:15C"), 0u);
}

TEST(SornDriver, AutomaticModeSetsTheCoresForceBits)
{
    SimSystem system("sorn");
    CorePStateTransitionerSorn driver(&system.accessor(), CorePStateTransitionerBase::BoostAware);
    driver.setAutomaticMode(1);
    system.tables();
    CorePState* p0 = nullptr;
    CorePState* boosted = nullptr;
    // This test uses the table of CPU 1, so the bits checked below are 9 and 17. The boosted state
    // may be absent and is handled separately.
    for (CorePState* p : system.tables().at(1)->pstates) {
        if (p->softwareIndex() == 0)
            p0 = p;
        if (p->isBoosted() && !boosted)
            boosted = p;
    }
    ASSERT_NE(p0, nullptr);
    // Bit 17 is set beforehand, so that finding it clear afterwards proves the driver cleared it.
    system.machine().pokeNode(0, F4, BOOST_CONTROL, system.machine().peekNode(0, F4, BOOST_CONTROL) | (1u << 17));
    system.machine().clearTrace();
    EXPECT_TRUE(driver.transition(*p0, false));
    const uint32_t afterP0 = system.machine().peekNode(0, F4, BOOST_CONTROL);
    EXPECT_FALSE(afterP0 & (1u << 17));
    EXPECT_TRUE(afterP0 & (1u << 9));
    const Lines w = writes(system.traceLines());
    ASSERT_EQ(w.size(), 3u);
    // The request is the last of the three writes, so the force bits are already in place when the
    // core is asked to change.
    EXPECT_EQ(w[2], "W msr C0010062 = 0");
    if (boosted) {
        system.machine().clearTrace();
        driver.transition(*boosted, false);
        const uint32_t afterBoost = system.machine().peekNode(0, F4, BOOST_CONTROL);
        EXPECT_TRUE(afterBoost & (1u << 17));
        EXPECT_FALSE(afterBoost & (1u << 9));
        // A boosted target and P0 request the same number, 0. Only the force bits tell them apart:
        // bit 17 set and bit 9 clear here, the reverse for P0.
        EXPECT_EQ(writes(system.traceLines()).back(), "W msr C0010062 = 0");
    }
}

struct EarlyFailureCase
{
    const char* preset;
    // Reads of C001_0071 expected from the request until the driver gives up.
    size_t statusReads;
};

void PrintTo(const EarlyFailureCase& c, std::ostream* os)
{
    *os << c.preset;
}

class BoostedAnswerToP0 : public ::testing::TestWithParam<EarlyFailureCase>
{
};

TEST_P(BoostedAnswerToP0, FailsAtOnceOrKeepsReading)
{
    sim::Profile profile = sim::Profile::preset(GetParam().preset);
    // Both entries must be in the profile before the machine is built from it. With settleReads at
    // 0 the first status read already shows the outcome.
    profile.behaviour.insert("boostOnP0", true);
    profile.behaviour.insert("settleReads", 0);
    SimSystem system(profile);
    // Two boosted states, boost on.
    const uint32_t control = system.machine().peekNode(0, F4, BOOST_CONTROL);
    // Bits 2 to 4 become 2 and bit 0 becomes 1, so the low five bits read 0x9. The other bits keep
    // the preset's values.
    system.machine().pokeNode(0, F4, BOOST_CONTROL, (control & ~(7u << 2)) | (2u << 2) | 1u);
    std::unique_ptr<CorePStateTransitioner> driver;
    const std::string preset = GetParam().preset;
    if (preset == "sorn")
        driver.reset(new CorePStateTransitionerSorn(&system.accessor(), CorePStateTransitionerBase::BoostAware));
    else if (preset == "pirk")
        driver.reset(new CorePStateTransitionerPirk(&system.accessor(), CorePStateTransitionerBase::BoostAware));
    else if (preset == "cadi")
        driver.reset(new CorePStateTransitionerCadi(&system.accessor(), CorePStateTransitionerBase::BoostAware));
    else
        driver.reset(new CorePStateTransitionerMure(&system.accessor(), CorePStateTransitionerBase::BoostAware));
    CorePState& p0 = software(system, 0);
    // Two boosted states take hardware indexes 0 and 1, so P0 must be 2. If the poke had not
    // reached the table, the rest of the test would mean nothing.
    ASSERT_EQ(p0.hardwareIndex(), 2);
    system.machine().clearTrace();
    EXPECT_FALSE(driver->transition(p0, false));
    const Lines lines = system.traceLines(0);
    // Counting starts at the request, so status reads made before it are left out. The assertion
    // below also guards the range built from this iterator.
    const auto request = std::find(lines.begin(), lines.end(), "W msr C0010062 = 0");
    ASSERT_NE(request, lines.end());
    EXPECT_EQ(count(Lines(request, lines.end()), "R msr C0010071"), GetParam().statusReads);
}

// With a boosted status in reply to a P0 request, sorn, cadi and mure fail on the first read,
// while pirk keeps polling until its 1024 reads are used up.
INSTANTIATE_TEST_SUITE_P(Families, BoostedAnswerToP0,
                         ::testing::Values(EarlyFailureCase{"sorn", 1}, EarlyFailureCase{"pirk", 1024},
                                           EarlyFailureCase{"cadi", 1}, EarlyFailureCase{"mure", 1}),
                         [](const ::testing::TestParamInfo<EarlyFailureCase>& info) { return std::string(info.param.preset); });

// Any name other than sorn and cadi yields the Mure driver, so a new preset needs its own branch
// here. Sorn goes through a pointer of its own type first, because automatic mode is set on it
// before it is handed over as the base.
static std::unique_ptr<CorePStateTransitioner> boostAwareDriver(SimSystem& system, const std::string& preset)
{
    CorePStateTransitionerBase* driver = nullptr;
    if (preset == "sorn") {
        auto* sorn = new CorePStateTransitionerSorn(&system.accessor(), CorePStateTransitionerBase::BoostAware);
        sorn->setAutomaticMode(1);
        driver = sorn;
    } else if (preset == "cadi") {
        driver = new CorePStateTransitionerCadi(&system.accessor(), CorePStateTransitionerBase::BoostAware);
    } else {
        driver = new CorePStateTransitionerMure(&system.accessor(), CorePStateTransitionerBase::BoostAware);
    }
    return std::unique_ptr<CorePStateTransitioner>(driver);
}

class LeavingABoostedState : public ::testing::TestWithParam<const char*>
{
};

// The first status reads after the request still show the boosted state the core is
// leaving: only a status that left it for another boosted state fails the move to P0.
TEST_P(LeavingABoostedState, ReachesP0ThoughTheFirstReadsStillShowTheOldState)
{
    const std::string preset = GetParam();
    sim::Profile profile = sim::Profile::preset(GetParam());
    // Makes the status lag behind the request, so the driver sees the old boosted state before P0
    // appears.
    profile.behaviour.insert("settleReads", 3);
    SimSystem system(profile);
    const uint32_t control = system.machine().peekNode(0, F4, BOOST_CONTROL);
    system.machine().pokeNode(0, F4, BOOST_CONTROL, (control & ~(7u << 2)) | (2u << 2) | 1u);
    std::unique_ptr<CorePStateTransitioner> driver = boostAwareDriver(system, preset);
    CorePState& p0 = software(system, 0);
    ASSERT_EQ(p0.hardwareIndex(), 2);
    for (int boosted : {0, 1}) {
        // Puts the core into Pb0 or Pb1 directly in the model, without the driver. It also undoes
        // the previous pass, which ended in P0, and it comes before the trace is cleared.
        model(system).applyState(system.machine(), 0, boosted);
        system.machine().clearTrace();
        EXPECT_TRUE(driver->transition(p0, false)) << "from Pb" << boosted;
        const Lines lines = system.traceLines(0);
        // The last read must equal the register's present value, so the driver stopped on the
        // settled status and not on one of the stale reads.
        EXPECT_EQ(lines.back(), "R msr C0010071 = " + hex(system.machine().peekMsr(0, C001_0071))) << "from Pb" << boosted;
        // The status counts hardware numbers: behind two boosted states, P0 is number 2.
        EXPECT_EQ((system.machine().peekMsr(0, C001_0071) >> 16) & 7u, 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, LeavingABoostedState, ::testing::Values("sorn", "cadi", "mure"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(MureDriver, TheEightBitVidIsSplitAndJoined)
{
    SimSystem system("mure");
    CorePStateTransitionerMure driver(&system.accessor(), CorePStateTransitionerBase::COFVID);
    std::unique_ptr<CorePState> target(software(system, 1).clone());
    // An odd value with the top bit set exercises both parts of the split: 0x9B is 0x4D * 2 + 1,
    // so 0x4D goes to bits 9 to 15 and the low bit, 1, to bit 20.
    target->setVid(0x9B);
    system.machine().clearTrace();
    EXPECT_TRUE(driver.transition(*target, false));
    const uint64_t last = system.machine().peekMsr(0, 0xC0010070u);
    EXPECT_EQ((last >> 9) & 0x7F, 0x4Du);
    EXPECT_EQ((last >> 20) & 1u, 1u);
    std::unique_ptr<CorePState> holder(target->clone());
    // The clone carries 0x9B already; clearing it makes the next check depend on the value joined
    // from the register.
    holder->setVid(0);
    ASSERT_TRUE(driver.readCurrent(*holder));
    EXPECT_EQ(holder->vid(), 0x9B);
    EXPECT_EQ(CorePStateTransitionerMure::joinVid(CorePStateTransitionerMure::splitVid(0x9B)), 0x9B);
}

TEST(CadiDriver, PStateControlReadCurrentAddsTheBoostedCount)
{
    SimSystem system("cadi");
    // Must precede the driver's construction, like the other boost settings. With two boosted
    // states, status 1 means software index 1 and hardware index 1 + 2 = 3.
    setField(system, F4, BOOST_CONTROL, 2, 7, 2);
    CorePStateTransitionerCadi driver(&system.accessor(), CorePStateTransitionerBase::PStateControl);
    system.machine().pokeMsr(0, 0xC0010063u, 1);
    std::unique_ptr<CorePState> holder(entry(system, 0, 0).clone());
    system.machine().clearTrace();
    ASSERT_TRUE(driver.readCurrent(*holder));
    // The P-state registers start at C001_0064, so hardware index 3 is C001_0067. Without the
    // boosted count the read would go to C001_0065.
    EXPECT_EQ(count(system.traceLines(0), "R msr C0010067"), 1u);
    EXPECT_EQ(holder->softwareIndex(), 1);
    EXPECT_EQ(holder->hardwareIndex(), 3);
}

struct FailureCase
{
    const char* preset;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.preset;
}

class DriverFailures : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(DriverFailures, AFailedStatusReadNeverConfirmsAndAFailedFeedingReadWritesNothing)
{
    SimSystem system(GetParam().preset);
    std::unique_ptr<CorePStateTransitioner> driver(
        FamilyFactory<CorePStateTransitioner, SystemAccessor>::createForSystem(system.accessor(), system.accessor()));
    ASSERT_NE(driver, nullptr);
    CorePState& p1 = software(system, 1);
    // Source 0 confirms through C001_0063, sources 1 and 2 use C001_0071, so these two faults
    // cover all three.
    system.machine().addFault(sim::Fault::msr(0xC0010063u, sim::Access::Read));
    system.machine().addFault(sim::Fault::msr(C001_0071, sim::Access::Read));
    for (int source : {0, 2}) {
        driver->setTransitionSource(source);
        EXPECT_FALSE(driver->transition(p1, false)) << "source " << source;
    }
    // Source 1 builds its request from the status it reads first. When that read fails there is
    // nothing to build from, so it must stop before any write.
    driver->setTransitionSource(1);
    system.machine().clearTrace();
    EXPECT_FALSE(driver->transition(p1, false));
    EXPECT_TRUE(writes(system.traceLines()).empty());
    // Without the faults, the refusals below can only come from the foreign P-state.
    system.machine().clearFaults();

    SimSystem other("vesk");
    other.tables();
    system.machine().clearTrace();
    // The entry belongs to the vesk family. The driver must reject it for both a transition and a
    // read before touching its own machine, hence the empty trace at the end.
    EXPECT_FALSE(driver->transition(*other.tables().at(0)->pstates.at(1), false));
    std::unique_ptr<CorePState> holder(other.tables().at(0)->pstates.at(1)->clone());
    EXPECT_FALSE(driver->readCurrent(*holder));
    EXPECT_TRUE(system.traceLines().empty());
}

INSTANTIATE_TEST_SUITE_P(Families, DriverFailures,
                         ::testing::Values(FailureCase{"taly"}, FailureCase{"sorn"}, FailureCase{"pirk"},
                                           FailureCase{"cadi"}, FailureCase{"mure"}),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.preset); });

class IndexPairOfTheStatus : public ::testing::TestWithParam<const char*>
{
};

// Sources 1 and 2 read the P-state number of C001_0071 as the hardware index and count the
// software index from the first state after the node's boosted ones.
TEST_P(IndexPairOfTheStatus, SoftwareIsTheHardwareNumberLessTheBoostedCount)
{
    SimSystem system(GetParam());
    std::unique_ptr<CorePStateTransitioner> driver(
        FamilyFactory<CorePStateTransitioner, SystemAccessor>::createForSystem(system.accessor(), system.accessor()));
    ASSERT_NE(driver, nullptr);
    const int boosted = model(system).boostedCount(system.machine(), 0);
    // Two states behind P0. With one boosted state, for example, hardware is 3 and the software
    // index expected below is 3 - 1 = 2.
    const int hardware = boosted + 2;
    model(system).applyState(system.machine(), 0, hardware);
    for (int source : {CorePStateTransitionerBase::COFVID, CorePStateTransitionerBase::BoostAware}) {
        SCOPED_TRACE(source);
        driver->setTransitionSource(source);
        // Entry 0 is not the state applied above, so the indexes checked below have to come from
        // the read.
        std::unique_ptr<CorePState> holder(entry(system, 0, 0).clone());
        ASSERT_TRUE(driver->readCurrent(*holder));
        EXPECT_EQ(holder->hardwareIndex(), hardware);
        EXPECT_EQ(holder->softwareIndex(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Families, IndexPairOfTheStatus, ::testing::Values("sorn", "pirk", "cadi", "mure"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
