/*
 * Checks how CorePStateTableTaly reads its P-states from MSRs, fused registers or XPSS entries,
 * and how it writes them back. Fused values are visible only while bit 33 of NB_CFG is set, so the
 * code opens that view briefly and has to close it again on success and on failure. Where the
 * fused P1 differs and the workaround applies, writing C0010065 is wrapped in a sequence that also
 * touches HTC and the fused P1. Faults injected into single registers show what that sequence may
 * still write when one of its steps fails, and the filtered register trace shows the order.
 */
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateError.h"
#include "pstates/CorePStateTableTaly.h"
#include "pstates/CorePStateTaly.h"
#include "pstates/CorePStateTableWriter.h"
#include "tests/pstates/FamilyPStateTestSupport.h"
#include "tests/pstates/RegisterTrace.h"
#include "tests/pstates/VeskTestSystem.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr uint32_t NB_CFG = 0xC001001Fu;
// Opens the fused view while set. The tests expect to find it clear after tables are built or
// written.
constexpr uint64_t NB_CFG_BIT33 = 1ull << 33;
// One of the two conditions for the workaround; the CPU's model and stepping are the other.
constexpr uint64_t NB_CFG_BIT36 = 1ull << 36;
constexpr uint32_t MSR_C001_0064 = CorePStateTaly::MSR_C001_0064;
constexpr uint32_t MSR_C001_0065 = 0xC0010065u;
constexpr uint32_t FUSED_P1 = 0x083C3808u;
// Differs from FUSED_P1 in the VID alone: 0x34 instead of 0x38 in bits 8 to 15 makes it 26 instead
// of 28, with the same FID.
constexpr uint32_t DIFFERENT_FUSED_P1 = 0x083C3408u;
// The P1 sequence clears the lowest bit for the duration of the write and then puts this value
// back.
constexpr uint32_t HTC = 0x0F640001u;

// Reads enabled P-states only, as the last argument is false.
std::unique_ptr<CorePStateTableTaly> msrTable(VeskTestSystem& system, int cpu = 0)
{
    return std::unique_ptr<CorePStateTableTaly>(
        new CorePStateTableTaly(system.accessor(), system.cpu(cpu), CorePStateTable::Msr, false));
}

// The preset with CPU 0 alone: its table is then all the node's P-states, which PstateMaxVal
// follows.
sim::Profile withCPU0Alone(const char* preset)
{
    sim::Profile profile = sim::Profile::preset(preset);
    profile.cpus.resize(1);
    return profile;
}

uint32_t node(VeskTestSystem& system, int function, uint16_t offset)
{
    return system.machine().peekNode(0, function, offset);
}

// Limits the trace to the registers of the P1 sequence and to P0 and P2 around it. Accesses to
// other registers, such as 3xDC, therefore do not appear in the expected lists.
std::vector<TracedRegister> p1Registers()
{
    return {tracedMsr(NB_CFG), tracedPci(3, 0x64), tracedPci(4, 0x1E4), tracedMsr(MSR_C001_0064),
            tracedMsr(MSR_C001_0065), tracedMsr(MSR_C001_0064 + 2)};
}

TEST(CorePStateTableTaly, PresetLimits)
{
    VeskTestSystem system(sim::Profile::preset("taly"));
    std::unique_ptr<CorePStateTableTaly> table = msrTable(system);
    ASSERT_EQ(4u, table->pstates.size());
    EXPECT_EQ(2100u, table->maxFrequency());
    EXPECT_DOUBLE_EQ(1.35, table->maxVoltage());
    EXPECT_DOUBLE_EQ(0.80, table->minVoltage());
    EXPECT_EQ(16, table->maxVid());
    EXPECT_EQ(60, table->minVid());
    EXPECT_EQ(0, table->boostStateCount());
    EXPECT_EQ(3, table->pstateMaxVal());
    EXPECT_FALSE(table->hasFMaxWorkaround());
    EXPECT_FALSE(table->p1DiffersFromFused());
}

// A limit of 0 is used as a normal VID and gives the top of the scale, at the lower end as well.
// It is not taken to mean that the limit is missing.
TEST(CorePStateTableTaly, MaxVidZeroIsOnePointFiftyFiveVolts)
{
    sim::Profile profile = sim::Profile::preset("taly");
    profile.setMsr(0xC0010071u, 0x001A00000000280Dull);
    VeskTestSystem system(profile);
    EXPECT_DOUBLE_EQ(1.55, msrTable(system)->maxVoltage());
    EXPECT_DOUBLE_EQ(1.55, msrTable(system)->minVoltage());
}

// The preset's fuses hold the same values as its MSRs, so the P-states must match in content and
// name. Only the source tells the two tables apart.
TEST(CorePStateTableTaly, FusedTableEqualsTheMsrTable)
{
    VeskTestSystem system(sim::Profile::preset("taly"));
    std::unique_ptr<CorePStateTableTaly> msr = msrTable(system);
    system.machine().clearTrace();
    CorePStateTableTaly fused(system.accessor(), system.cpu(0), CorePStateTable::Fused, false);
    ASSERT_EQ(msr->pstates.size(), fused.pstates.size());
    for (size_t i = 0; i < fused.pstates.size(); ++i) {
        EXPECT_TRUE(*fused.pstates[i] == *msr->pstates[i]) << i;
        EXPECT_EQ(msr->pstates[i]->name(), fused.pstates[i]->name());
    }
    EXPECT_EQ(0u, system.machine().peekMsr(0, NB_CFG) & NB_CFG_BIT33);
    EXPECT_EQ(CorePStateTable::Fused, fused.source);
}

// Firmware tables need entries and have constructors of their own. This constructor reads
// registers and throws for a source that is not one.
TEST(CorePStateTableTaly, UnknownSourceIsRefused)
{
    VeskTestSystem system(sim::Profile::preset("taly"));
    try {
        CorePStateTableTaly table(system.accessor(), system.cpu(0), CorePStateTable::Pss, false);
        FAIL() << "a table of source pss was built from registers";
    } catch (const CorePStateError& e) {
        EXPECT_STREQ("PStateTableTaly: Unknown Source", e.what());
    }
}

// One P-state per entry in entry order, each keeping its entry; a malformed entry and a
// disabled register (unless disabled ones are asked for) are skipped.
TEST(CorePStateTableTaly, XpssEntriesMakeATableInEntryOrder)
{
    VeskTestSystem system(sim::Profile::preset("taly"));
    // The entry with the 4 is the malformed one and is dropped in both runs. P5 is the disabled
    // register, which appears only in the second run.
    const std::vector<XPSSEntry> entries = {familytest::xpss(2), familytest::xpss(0), familytest::xpss(1, 4),
                                            familytest::xpss(5)};
    for (bool includeDisabled : {false, true}) {
        SCOPED_TRACE(includeDisabled);
        CorePStateTableTaly table(system.accessor(), system.cpu(0), entries, includeDisabled);
        EXPECT_EQ(CorePStateTable::Xpss, table.source);
        std::vector<std::string> names;
        for (const CorePState* pstate : table.pstates) {
            names.push_back(pstate->name());
            ASSERT_NE(nullptr, pstate->xpssEntry());
            EXPECT_EQ(nullptr, pstate->pssEntry());
        }
        const std::vector<std::string> expected =
            includeDisabled ? std::vector<std::string>{"P2", "P0", "P5"} : std::vector<std::string>{"P2", "P0"};
        EXPECT_EQ(expected, names);
        ASSERT_FALSE(table.pstates.empty());
        // The first P-state is P2 with 1200 MHz while maxFrequency() still gives 2100, so the
        // front of such a table is not necessarily the fastest.
        EXPECT_EQ(1200u, table.pstates[0]->frequency());
        EXPECT_EQ(2100u, table.maxFrequency());
    }
}

// The expected flags build on each other: differs is true only in rows where workaround is true
// and the fused P1 is not the one in the MSR.
struct FlagCase {
    uint32_t signature;
    bool bit36;
    uint32_t fusedP1;
    bool workaround;
    bool differs;
};

TEST(CorePStateTableTaly, FMaxFlags)
{
    const FlagCase cases[] = {
        {0x00200F31, true, DIFFERENT_FUSED_P1, true, true},   // model 3 stepping 1
        {0x00200F31, true, FUSED_P1, true, false},            // P1 equals its fused value
        {0x00200F31, false, DIFFERENT_FUSED_P1, false, false},
        {0x00200F30, true, DIFFERENT_FUSED_P1, false, false}, // model 3 stepping 0: never
        {0x00200F40, true, DIFFERENT_FUSED_P1, false, false}, // model 4 stepping 0
        {0x00200F41, true, DIFFERENT_FUSED_P1, true, true},   // model 4 stepping 1
        {0x00200F50, true, FUSED_P1, true, false},            // model 5: any stepping
        {0x00200F50, false, DIFFERENT_FUSED_P1, false, false},
        {0x00200F20, true, DIFFERENT_FUSED_P1, false, false}, // model 2
    };
    for (const FlagCase& c : cases) {
        sim::Profile profile = sim::Profile::preset("taly");
        // Both CPUs get the signature so that they agree on model and stepping. In 0x00200F31 the
        // lowest digit is the stepping, 1, and the next one the model, 3.
        profile.cpu(0)->cpuid[1].eax = c.signature;
        profile.cpu(1)->cpuid[1].eax = c.signature;
        profile.setMsr(NB_CFG, 0x0040000000000000ull | (c.bit36 ? NB_CFG_BIT36 : 0));
        profile.setNodePciAll(4, 0x1E4, c.fusedP1);
        VeskTestSystem system(profile);
        std::unique_ptr<CorePStateTableTaly> table = msrTable(system);
        EXPECT_EQ(c.workaround, table->hasFMaxWorkaround()) << std::hex << c.signature;
        EXPECT_EQ(c.differs, table->p1DiffersFromFused()) << std::hex << c.signature;
        // Comparing P1 with its fused value needs the open view, which must be closed again
        // whatever the flags turn out to be.
        EXPECT_EQ(0u, system.machine().peekMsr(0, NB_CFG) & NB_CFG_BIT33);
    }
}

// Disabling the last P-state leaves index 2 as the highest, which becomes the 2 in bits 8 to 10 of
// 3xDC. VID 30 is stored from bit 9 on: 30 << 9 = 0x3C00, and with the unchanged FID 8 the
// register ends in 3C08.
TEST(CorePStateTableTaly, WritingSetsPStateMaxValueToTheHighestIndex)
{
    VeskTestSystem system(withCPU0Alone("taly"));
    std::unique_ptr<CorePStateTableTaly> table = msrTable(system);
    table->pstates.back()->setEnabled(false);
    table->pstates[1]->setVid(30);
    // The table's write, and then PstateMaxVal over the tables written (the node's only one),
    // as the write disabled a register.
    ASSERT_EQ(std::vector<bool>{true}, CorePStateTableWriter::write({table.get()}));
    EXPECT_EQ(2, table->pstateMaxVal());
    EXPECT_EQ(0x8000001E00003C08ull, system.machine().peekMsr(0, MSR_C001_0065));
    EXPECT_EQ(0x00020200u, node(system, 3, 0xDC));
    // Fused registers are a source to read from, not a target that a table can be written to.
    EXPECT_FALSE(table->writeToHardware(CorePStateTable::Fused));
}

TEST(CorePStateTableTaly, P1SequenceRunsOnceAroundC0010065)
{
    VeskTestSystem system(withCPU0Alone("taly-fmax"));
    std::unique_ptr<CorePStateTableTaly> table = msrTable(system);
    // The sequence depends on this flag. Without it the register would be written plainly and the
    // trace below could not match.
    ASSERT_TRUE(table->p1DiffersFromFused());
    table->pstates.back()->setEnabled(false);
    system.machine().clearTrace();
    ASSERT_EQ(std::vector<bool>{true}, CorePStateTableWriter::write({table.get()}));
    // Each register is read first for its enable bit (whether the write changes PstateMaxVal),
    // then written by its own read-modify-write.
    const std::vector<std::string> expected = {
        "R msr C0010064", "R msr C0010064", "W msr C0010064 8000001E0000280D", "R msr C0010065",
        // The guard reads NB_CFG back to see that the fused view opened.
        "R msr C001001F", "W msr C001001F 0040001200000000", "R msr C001001F",
        "R pci 3x064", "W pci 3x064 0F640000", "R pci 4x1E4",
        "R msr C001001F", "W msr C001001F 0040001000000000",
        "R msr C0010065", "W msr C0010065 8000001E00003808",
        "R msr C001001F", "W msr C001001F 0040001200000000", "R msr C001001F",
        "W pci 4x1E4 083C3408", "W pci 3x064 0F640001",
        "R msr C001001F", "W msr C001001F 0040001000000000",
        "R msr C0010066", "R msr C0010066", "W msr C0010066 8000001E00004850"};
    // The sequence saves and clears HTC, reads the fused P1, writes the MSR with the view closed,
    // and opens the view again to put back the fused P1 and then HTC. P0 and P2 are written
    // outside it. The last P-state has no line because its register is not in the filter.
    EXPECT_EQ(expected, registerTrace(system.machine(), p1Registers()));
    EXPECT_EQ(HTC, node(system, 3, 0x64));
    EXPECT_EQ(DIFFERENT_FUSED_P1, node(system, 4, 0x1E4));
    EXPECT_EQ(2, table->pstateMaxVal());
}

// HTC has already been cleared when the P1 write fails, so it must be restored on this path too.
// The write reports false, and both PstateMaxVal and bit 33 are as before.
TEST(CorePStateTableTaly, FailedP1WriteRestoresHtc)
{
    VeskTestSystem system(sim::Profile::preset("taly-fmax"));
    std::unique_ptr<CorePStateTableTaly> table = msrTable(system);
    system.machine().addFault(sim::Fault::msr(MSR_C001_0065, sim::Access::Write));
    system.machine().clearTrace();
    EXPECT_FALSE(table->writeToMsrs());
    EXPECT_EQ(HTC, node(system, 3, 0x64));
    EXPECT_EQ(3, table->pstateMaxVal());
    const std::vector<std::string> trace = registerTrace(system.machine(), {tracedPci(3, 0x64)});
    const std::vector<std::string> expected = {"R pci 3x064", "W pci 3x064 0F640000",
                                               "W pci 3x064 0F640001"};
    EXPECT_EQ(expected, trace);
    EXPECT_EQ(0u, system.machine().peekMsr(0, NB_CFG) & NB_CFG_BIT33);
}

// Without the old value there is nothing to restore, so HTC may not be cleared either. The
// exclamation mark is the failed read, and the P-states are written all the same.
TEST(CorePStateTableTaly, UnreadableHtcIsNeitherClearedNorRestored)
{
    VeskTestSystem system(sim::Profile::preset("taly-fmax"));
    std::unique_ptr<CorePStateTableTaly> table = msrTable(system);
    system.machine().addFault(sim::Fault::pci(0, 3, 0x64, sim::Access::Read));
    system.machine().clearTrace();
    EXPECT_TRUE(table->writeToMsrs());
    const std::vector<std::string> expected = {"R pci 3x064 !"};
    EXPECT_EQ(expected, registerTrace(system.machine(), {tracedPci(3, 0x64)}));
    EXPECT_EQ(DIFFERENT_FUSED_P1, node(system, 4, 0x1E4));
}

// Writing back a value that was never read would destroy the fused P1. Skipping that step does not
// make the whole write fail, and HTC is still restored.
TEST(CorePStateTableTaly, UnreadableFusedP1IsNotRewritten)
{
    VeskTestSystem system(sim::Profile::preset("taly-fmax"));
    std::unique_ptr<CorePStateTableTaly> table = msrTable(system);
    system.machine().addFault(sim::Fault::pci(0, 4, 0x1E4, sim::Access::Read));
    system.machine().clearTrace();
    EXPECT_TRUE(table->writeToMsrs());
    for (const std::string& line : registerTrace(system.machine(), {tracedPci(4, 0x1E4)}))
        EXPECT_EQ('R', line[0]) << line;
    EXPECT_EQ(HTC, node(system, 3, 0x64));
}

// NB_CFG failing once as the P1 sequence opens the fused view: the closed view's 0 is no
// reading of the fused P1, so nothing is written back over it.
TEST(CorePStateTableTaly, AFusedP1ReadThroughAClosedViewIsNotRewritten)
{
    for (sim::Access access : {sim::Access::Read, sim::Access::Write}) {
        VeskTestSystem system(sim::Profile::preset("taly-fmax"));
        std::unique_ptr<CorePStateTableTaly> table = msrTable(system);
        // The fault occurs once only, so the second opening of the view works. What prevents a 0
        // from being written there is that the failure of the first opening was noticed.
        system.machine().addFault(sim::Fault::msr(NB_CFG, access, -1, sim::Fault::Once));
        system.machine().clearTrace();
        EXPECT_TRUE(table->writeToMsrs());
        for (const std::string& line : registerTrace(system.machine(), {tracedPci(4, 0x1E4)}))
            EXPECT_EQ('R', line[0]) << line;
        EXPECT_EQ(DIFFERENT_FUSED_P1, node(system, 4, 0x1E4));
        EXPECT_EQ(HTC, node(system, 3, 0x64));
    }
}

TEST(CorePStateTableTaly, TableWithoutPStatesWritesNothing)
{
    VeskTestSystem system(sim::Profile::preset("taly"));
    std::unique_ptr<CorePStateTableTaly> table = msrTable(system);
    // The vector holds plain pointers, so the P-states are deleted before clear() forgets them.
    // Clearing it also keeps the table from using the deleted ones.
    for (CorePState* pstate : table->pstates)
        delete pstate;
    table->pstates.clear();
    system.machine().clearTrace();
    EXPECT_FALSE(table->writeToMsrs());
    // Refused although 2 would be a possible index, because the table has no P-states of its own.
    EXPECT_FALSE(table->setPStateMaxVal(2));
    EXPECT_EQ(0, table->pstateMaxVal());
    for (const sim::TraceEntry& entry : system.machine().trace())
        EXPECT_FALSE(entry.write) << entry.reg;
}

// A result of 0 can therefore also mean that the read failed. The setter needs the old value to
// keep the register's other fields, so after a failed read it writes nothing and returns false.
TEST(CorePStateTableTaly, PStateMaxValAfterAFailedRead)
{
    VeskTestSystem system(sim::Profile::preset("taly"));
    std::unique_ptr<CorePStateTableTaly> table = msrTable(system);
    system.machine().addFault(sim::Fault::pci(0, 3, 0xDC, sim::Access::Read));
    system.machine().clearTrace();
    EXPECT_EQ(0, table->pstateMaxVal());
    EXPECT_FALSE(table->setPStateMaxVal(1));
    for (const std::string& line : registerTrace(system.machine(), {tracedPci(3, 0xDC)}))
        EXPECT_EQ('R', line[0]) << line;
}

// Uses CPU 1 and checks that CPU's own NB_CFG. With disabled P-states included, all eight
// registers turn up in the table from either source.
TEST(CorePStateTableTaly, EveryConstructorLeavesBit33AsFound)
{
    VeskTestSystem system(sim::Profile::preset("taly-fmax"));
    for (CorePStateTable::Source source : {CorePStateTable::Msr, CorePStateTable::Fused}) {
        CorePStateTableTaly table(system.accessor(), system.cpu(1), source, true);
        EXPECT_EQ(8u, table.pstates.size());
        EXPECT_EQ(0u, system.machine().peekMsr(1, NB_CFG) & NB_CFG_BIT33);
    }
}

} // namespace
