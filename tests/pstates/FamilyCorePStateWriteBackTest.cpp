/*
 * Exercises the reading of fused P-state copies and the writing of P-states and whole tables back
 * to registers, on a simulated machine. Tests build an object from a preset, change it or inject a
 * failing access, clear the trace and run one operation; the recorded writes and the final
 * register contents then show what it did. The fused half follows the access bit that a guard
 * opens and closes around a read. The write-back half checks that unrelated bits survive, that
 * PstateMaxVal follows the enabled P-states, and that a refused table leaves the registers
 * untouched. Tables own raw P-state pointers, so tests that shorten one delete the entries
 * themselves.
 */
#include "lowlevel/CPU.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateCadi.h"
#include "pstates/CorePStateMure.h"
#include "pstates/CorePStatePirk.h"
#include "pstates/CorePStateSorn.h"
#include "pstates/CorePStateTableCadi.h"
#include "pstates/CorePStateTableMure.h"
#include "pstates/CorePStateTablePirk.h"
#include "pstates/CorePStateTableSorn.h"
#include "pstates/CorePStateTableTaly.h"
#include "pstates/CorePStateTableVesk.h"
#include "pstates/CorePStateTaly.h"
#include "pstates/CorePStateVesk.h"
#include "pstates/FusedReadGuard.h"
#include "pstates/CorePStateTableWriter.h"
#include "tests/pstates/FamilyPStateTestSupport.h"
#include "tests/pstates/VeskTestSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace familytest;

namespace {

// Bit 1 of this word is the access bit that makes the fused copies readable.
constexpr uint16_t D18F3x8C = 0x8C;
// Bits [10:8] hold PstateMaxVal, the highest hardware index in use.
constexpr uint16_t D18F3xDC = 0xDC;
constexpr uint64_t PSTATE_ENABLE = 1ull << 63;
// Holds an enabled P-state on the presets read through it here, so a refusal in those tests comes
// from an injected fault and not from the contents.
constexpr uint16_t D18F4x1E4 = 0x1E4;
constexpr uint16_t D18F4x1F8 = 0x1F8;  // disabled on sorn and pirk

// The offset is a 16-bit PCI configuration offset, where the MSR forms pass a 32-bit register
// address. The final false makes the constructor refuse a disabled P-state with an error. Any
// preset name other than sorn gives a Pirk object.
std::unique_ptr<CorePState> fusedPState(const std::string& preset, VeskTestSystem& system, uint16_t offset)
{
    if (preset == "sorn")
        return std::unique_ptr<CorePState>(new CorePStateSorn(system.accessor(), system.cpu(0), offset, false));
    return std::unique_ptr<CorePState>(new CorePStatePirk(system.accessor(), system.cpu(0), offset, false));
}

// The parameter is a preset name, and the families listed are those that need the access bit.
class FusedGuard : public ::testing::TestWithParam<const char*>
{
};

// The machine shows the fused copies only while D18F3x8C[1] is set: the guard opens them for
// the read and closes them again, also when the P-state is refused.
TEST_P(FusedGuard, SetsAndClearsTheAccessBit)
{
    VeskTestSystem system(sim::Profile::preset(GetParam()));
    system.machine().clearTrace();
    std::unique_ptr<CorePState> pstate = fusedPState(GetParam(), system, D18F4x1E4);
    EXPECT_TRUE(pstate->isEnabled());
    // Exactly two writes in this order: 0x2 opens the copies and 0x0 closes them. The word starts
    // at 0, so no other bit shows up in either value.
    EXPECT_EQ((std::vector<uint32_t>{0x2, 0x0}), pciWrites(system.machine(), F3, D18F3x8C));

    // Restarting the trace keeps the refused read's writes apart from those of the successful one.
    system.machine().clearTrace();
    EXPECT_EQ("P-State Specification register is referring to disabled PState.",
              errorOf([&] { fusedPState(GetParam(), system, D18F4x1F8); }));
    EXPECT_EQ((std::vector<uint32_t>{0x2, 0x0}), pciWrites(system.machine(), F3, D18F3x8C));
    // Looks at the register itself, since a P-state that was refused must not leave the copies
    // open either.
    EXPECT_EQ(0u, system.machine().peekNode(0, F3, D18F3x8C));
}

TEST_P(FusedGuard, NeverWritesTheBitWhenItWasSet)
{
    VeskTestSystem system(sim::Profile::preset(GetParam()));
    // 0x12 has the access bit and one unrelated bit set. Someone else opened the copies, so the
    // guard may neither write 0x2 on entry nor clear the bit on exit, and the whole word has to
    // survive.
    system.machine().pokeNode(0, F3, D18F3x8C, 0x00000012);
    system.machine().clearTrace();
    fusedPState(GetParam(), system, D18F4x1E4);
    // The refused read takes the error path out of the constructor, which must leave the bit alone
    // just as the successful read does.
    errorOf([&] { fusedPState(GetParam(), system, D18F4x1F8); });
    EXPECT_TRUE(pciWrites(system.machine(), F3, D18F3x8C).empty());
    EXPECT_EQ(0x12u, system.machine().peekNode(0, F3, D18F3x8C));
}

TEST_P(FusedGuard, FusedTablesEqualTheMsrTables)
{
    VeskTestSystem system(sim::Profile::preset(GetParam()));
    std::unique_ptr<CorePStateTable> msr, fused;
    if (std::string(GetParam()) == "sorn") {
        msr.reset(new CorePStateTableSorn(system.accessor(), system.cpu(0), CorePStateTable::Msr, false));
        fused.reset(new CorePStateTableSorn(system.accessor(), system.cpu(0), CorePStateTable::Fused, false));
    } else {
        msr.reset(new CorePStateTablePirk(system.accessor(), system.cpu(0), CorePStateTable::Msr, false));
        fused.reset(new CorePStateTablePirk(system.accessor(), system.cpu(0), CorePStateTable::Fused, false));
    }
    ASSERT_FALSE(msr->pstates.empty());
    // Fatal on a mismatch, because the loop below indexes both tables by the size of the first.
    ASSERT_EQ(msr->pstates.size(), fused->pstates.size());
    for (size_t i = 0; i < msr->pstates.size(); ++i) {
        SCOPED_TRACE(i);
        const CorePState& a = *msr->pstates[i];
        const CorePState& b = *fused->pstates[i];
        // Equality covers just the codes and the CPU, so name, frequency, index and current are
        // compared separately.
        EXPECT_TRUE(a == b);
        EXPECT_EQ(a.name(), b.name());
        EXPECT_EQ(a.frequency(), b.frequency());
        EXPECT_EQ(a.hardwareIndex(), b.hardwareIndex());
        EXPECT_EQ(dynamic_cast<const CorePStateSornPirk&>(a).currentAmps(),
                  dynamic_cast<const CorePStateSornPirk&>(b).currentAmps());
    }
}

INSTANTIATE_TEST_SUITE_P(SornAndPirk, FusedGuard, ::testing::Values("sorn", "pirk"));

// When the first read fails, the guard does not know the word's other bits and must not write at
// all. Its inner block ends before the check, so that the destructor's accesses are in the trace
// too.
TEST(FusedReadGuardFaults, UnreadableBitIsLeftAlone)
{
    VeskTestSystem system(sim::Profile::preset("sorn"));
    system.machine().addFault(sim::Fault::pci(0, F3, D18F3x8C, sim::Access::Read));
    system.machine().clearTrace();
    { FusedReadGuard guard(system.accessor().pci(), 0x18); }
    EXPECT_TRUE(pciWrites(system.machine(), F3, D18F3x8C).empty());
}

// The read on entry succeeds and 0x2 is written; a later read fails. The guard must then end
// without a second write, because it has no current value from which to clear the bit. The access
// bit therefore stays set after this failure.
TEST(FusedReadGuardFaults, FailedReReadOnExitWritesNothing)
{
    VeskTestSystem system(sim::Profile::preset("sorn"));
    system.machine().addFault(sim::Fault::pci(0, F3, D18F3x8C, sim::Access::Read, sim::Fault::AfterN, 1));
    system.machine().clearTrace();
    { FusedReadGuard guard(system.accessor().pci(), 0x18); }
    EXPECT_EQ(std::vector<uint32_t>{0x2}, pciWrites(system.machine(), F3, D18F3x8C));
}

// Open only when D18F3x8C[1] is set inside the guard: a bit that cannot be read or set
// leaves the fused registers closed, and their zeros are no P-state.
TEST(FusedReadGuardFaults, IsOpenOnlyWhenTheAccessBitIsSet)
{
    struct Case
    {
        const char* what;
        uint32_t start;  // D18F3x8C on entry
        // Empty when the case needs no fault, which is why it is tested before the call: invoking
        // an empty std::function throws.
        std::function<void(sim::Machine&)> fault;
        bool open;
    };
    const Case cases[] = {
        {"clear", 0x0, nullptr, true},
        {"already set", 0x2, nullptr, true},
        {"unreadable", 0x0, [](sim::Machine& m) { m.addFault(sim::Fault::pci(0, F3, D18F3x8C, sim::Access::Read)); },
         false},
        {"not writable", 0x0,
         [](sim::Machine& m) { m.addFault(sim::Fault::pci(0, F3, D18F3x8C, sim::Access::Write)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VeskTestSystem system(sim::Profile::preset("sorn"));
        system.machine().pokeNode(0, F3, D18F3x8C, c.start);
        if (c.fault)
            c.fault(system.machine());
        // Declared after the system, so it is destroyed first, while the PCI accessor it uses
        // still exists. isOpen() is asked while the guard is alive, since its answer concerns the
        // time inside it.
        FusedReadGuard guard(system.accessor().pci(), 0x18);
        EXPECT_EQ(guard.isOpen(), c.open);
    }
}

// A fused P-state is made only from reads that succeeded: an unreadable access bit (Sorn,
// Pirk) or fused register (every family with fused registers) refuses it, also where
// disabled P-states are wanted, so no zeros reach a table or a register.
TEST(FusedPStateFaults, FailedReadsMakeNoPState)
{
    // Returns a raw pointer that the caller must own; both uses below wrap it in a unique_ptr at
    // once.
    typedef std::function<CorePState*(VeskTestSystem&)> Make;
    struct Case
    {
        const char* preset;
        Make make;
    };
    // Each entry passes true to accept disabled P-states. That is the harder case: zeros from a
    // failed read look like a disabled register, so the enable check alone would let them through.
    const Case families[] = {
        {"vesk", [](VeskTestSystem& s) { return new CorePStateVesk(s.accessor(), s.cpu(0), D18F4x1E4, true); }},
        {"taly", [](VeskTestSystem& s) { return new CorePStateTaly(s.accessor(), s.cpu(0), D18F4x1E4, true); }},
        {"sorn", [](VeskTestSystem& s) { return new CorePStateSorn(s.accessor(), s.cpu(0), D18F4x1E4, true); }},
        {"pirk", [](VeskTestSystem& s) { return new CorePStatePirk(s.accessor(), s.cpu(0), D18F4x1E4, true); }},
        {"cadi", [](VeskTestSystem& s) { return new CorePStateCadi(s.accessor(), s.cpu(0), D18F4x1E4, true); }},
    };
    struct Unreadable
    {
        const char* what;
        uint16_t function, offset;
        // Set for a fault that matters just to the two families that read through the access bit;
        // the loop skips the others, which would not notice it.
        bool sornPirkOnly;
    };
    const Unreadable faults[] = {
        {"fused register", F4, D18F4x1E4, false},
        {"access bit", F3, D18F3x8C, true},
    };
    for (const Case& c : families) {
        for (const Unreadable& f : faults) {
            const std::string preset = c.preset;
            if (f.sornPirkOnly && preset != "sorn" && preset != "pirk")
                continue;
            SCOPED_TRACE(preset + ", " + f.what + " unreadable");
            VeskTestSystem system(sim::Profile::preset(c.preset));
            // The same call has to succeed before the fault is added, which ties the later refusal
            // to the failed read.
            std::unique_ptr<CorePState> readable(c.make(system));
            EXPECT_TRUE(readable->isEnabled());
            system.machine().addFault(sim::Fault::pci(0, f.function, f.offset, sim::Access::Read));
            // Any error will do, so the wording of each family's message is not fixed here.
            EXPECT_NE("no error", errorOf([&] { std::unique_ptr<CorePState> made(c.make(system)); }));
        }
    }
}

// Each family's write-back replaces its own fields and keeps every other bit.
TEST(FamilyWriteToMsr, OnlyTheFieldsChange)
{
    struct Case
    {
        const char* preset;
        // Built as the complement of the family's own fields, so that setting all of these bits
        // touches none of the codes.
        uint64_t keptBits;   // every bit outside the family's fields
    };
    // Sorn and Pirk own the low 16 bits, the current fields and the enable bit. Cadi adds nbPState
    // at bit 22. Mure's low mask is one bit wider, 0x1FFFF against 0xFFFF, because its 8-bit VID
    // reaches from bit 9 to bit 16.
    const Case cases[] = {
        {"sorn", ~((1ull << 63) | (0x3ull << 40) | (0xFFull << 32) | 0xFFFFull)},
        {"pirk", ~((1ull << 63) | (0x3ull << 40) | (0xFFull << 32) | 0xFFFFull)},
        {"cadi", ~((1ull << 63) | (0x3ull << 40) | (0xFFull << 32) | (1ull << 22) | 0xFFFFull)},
        {"mure", ~((1ull << 63) | (0x3ull << 40) | (0xFFull << 32) | (1ull << 22) | 0x1FFFFull)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        const std::string preset = c.preset;
        VeskTestSystem system(sim::Profile::preset(c.preset));
        const uint32_t msr = MSR_C001_0064 + 2;
        std::unique_ptr<CorePState> pstate;
        if (preset == "sorn")
            pstate.reset(new CorePStateSorn(system.accessor(), system.cpu(0), msr, false));
        else if (preset == "pirk")
            pstate.reset(new CorePStatePirk(system.accessor(), system.cpu(0), msr, false));
        else if (preset == "cadi")
            pstate.reset(new CorePStateCadi(system.accessor(), system.cpu(0), msr, false));
        else
            pstate.reset(new CorePStateMure(system.accessor(), system.cpu(0), msr, false));
        const uint64_t before = system.machine().peekMsr(0, msr);
        // The bits are set after the P-state was built, so it cannot know them. They survive only
        // if the write reads the register afresh and replaces its own fields. The fields are
        // unchanged, hence the expected value of before | keptBits.
        system.machine().pokeMsr(0, msr, before | c.keptBits);

        bool written = false;
        // writeToMsr is reached through the family base, as with currentAmps. Mure goes through
        // the CorePStateCadi reference and still has to use its own wider VID field.
        if (const CorePStateSornPirk* sp = dynamic_cast<const CorePStateSornPirk*>(pstate.get()))
            written = sp->writeToMsr(system.accessor(), msr);
        else
            written = dynamic_cast<const CorePStateCadi&>(*pstate).writeToMsr(system.accessor(), msr);
        EXPECT_TRUE(written);
        EXPECT_EQ(before | c.keptBits, system.machine().peekMsr(0, msr));

        // A failed read leaves nothing to merge the fields into. The write must then report false
        // and touch no MSR, rather than store a value with the other bits lost.
        system.machine().addFault(sim::Fault::msr(msr, sim::Access::Read));
        system.machine().clearTrace();
        if (const CorePStateSornPirk* sp = dynamic_cast<const CorePStateSornPirk*>(pstate.get()))
            EXPECT_FALSE(sp->writeToMsr(system.accessor(), msr));
        else
            EXPECT_FALSE(dynamic_cast<const CorePStateCadi&>(*pstate).writeToMsr(system.accessor(), msr));
        EXPECT_TRUE(msrAccesses(system.machine(), true).empty());
    }
}

// 0x81 and 0x7E are complements over 8 bits, so writing one over the other has to change every bit
// of the field. A 7-bit mask would leave bit 16 at 0, and adding bits without clearing the old
// ones would give 0xFF.
TEST(FamilyWriteToMsr, MureVidIsWrittenWhole)
{
    VeskTestSystem system(sim::Profile::preset("mure"));
    const uint32_t msr = MSR_C001_0064 + 2;
    system.machine().pokeMsr(0, msr, 0x8000000000000000ull | (0x81ull << 9));
    CorePStateMure pstate(system.accessor(), system.cpu(0), msr, false);
    EXPECT_EQ(0x81, pstate.vid());
    system.machine().pokeMsr(0, msr, 0x8000000000000000ull | (0x7Eull << 9));
    pstate.setVid(0x81);
    ASSERT_TRUE(pstate.writeToMsr(system.accessor(), msr));
    const uint64_t value = system.machine().peekMsr(0, msr);
    EXPECT_EQ(0x81u, (value >> 9) & 0xFFu);
    // Bit 16 is the top VID bit, the one a 7-bit field would miss.
    EXPECT_EQ(1u, (value >> 16) & 1u);
    EXPECT_EQ(1u, (value >> 9) & 1u);
    // The six bits between the two ends were all set by 0x7E and must now be clear.
    EXPECT_EQ(0u, (value >> 10) & 0x3Fu);
}

// The register table of CPU 0 on any family that writes its tables back.
std::unique_ptr<CorePStateTable> msrTable(const std::string& preset, VeskTestSystem& system, bool includeDisabled)
{
    const CPU* cpu = system.cpu(0);
    CorePStateTable* table = nullptr;
    // rfind with position 0 tests for a prefix, so variants such as vesk-gfx and pirk2 reach their
    // family's table. sorn must match exactly, and any name not listed becomes a Mure table.
    if (preset.rfind("vesk", 0) == 0)
        table = new CorePStateTableVesk(system.accessor(), cpu, CorePStateTable::Msr, includeDisabled);
    else if (preset.rfind("taly", 0) == 0)
        table = new CorePStateTableTaly(system.accessor(), cpu, CorePStateTable::Msr, includeDisabled);
    else if (preset == "sorn")
        table = new CorePStateTableSorn(system.accessor(), cpu, CorePStateTable::Msr, includeDisabled);
    else if (preset.rfind("pirk", 0) == 0)
        table = new CorePStateTablePirk(system.accessor(), cpu, CorePStateTable::Msr, includeDisabled);
    else if (preset.rfind("cadi", 0) == 0)
        table = new CorePStateTableCadi(system.accessor(), cpu, CorePStateTable::Msr, includeDisabled);
    else
        table = new CorePStateTableMure(system.accessor(), cpu, CorePStateTable::Msr, includeDisabled);
    // The caller owns the table, and through it the P-states in its list.
    return std::unique_ptr<CorePStateTable>(table);
}

// "PState Max Value" on every family, after a write that disables a register: the highest
// hardware index of the enabled P-states; the disabled P-state is written but never counts,
// and an unchanged value is not written.
TEST(FamilyTableWriteBack, PStateMaxValue)
{
    struct Case
    {
        const char* preset;
        int disabledRegister;       // disabled by the write (with fields) and included in the table
        uint32_t expected;          // D18F3xDC[10:8] afterwards
        // Zero where the register already holds the expected value, as an unchanged value must not
        // be written again.
        size_t dcWrites;
    };
    // For sorn with register 5 disabled, register 4 is the highest enabled one and the preset
    // already holds 4, so nothing is written. With register 4 disabled the answer drops to 3 and
    // takes one write.
    const Case cases[] = {
        {"vesk-gfx", 4, 3, 0},  // the preset holds 3
        {"taly", 4, 3, 0},
        {"sorn", 5, 4, 0},
        {"sorn", 4, 3, 1},      // P4 disabled: 4 becomes 3
        {"pirk", 3, 2, 0},
        {"cadi", 7, 6, 0},
        {"mure", 7, 6, 1},      // P5 (hardware 7) disabled: 7 becomes 6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " register " + std::to_string(c.disabledRegister));
        sim::Profile profile = sim::Profile::preset(c.preset);
        // CPU 0 alone: its table is all the node's P-states, which PstateMaxVal follows.
        profile.cpus.resize(1);
        const uint64_t fields = 0x0000015A00005844ull;  // enable bit clear
        // The register starts enabled with known fields, so the write has exactly one bit to
        // change, and the value afterwards must equal the fields alone.
        profile.setMsr(MSR_C001_0064 + c.disabledRegister, fields | PSTATE_ENABLE);
        VeskTestSystem system(profile);
        // Disabled registers are included, so the table may run past the one under test; the loop
        // below trims that tail.
        std::unique_ptr<CorePStateTable> table = msrTable(c.preset, system, true);
        for (CorePState* pstate : table->pstates)
            if (pstate->hardwareIndex() == c.disabledRegister)
                pstate->setEnabled(false);
        // Only the registers the table holds are written.
        while (table->pstates.back()->hardwareIndex() > c.disabledRegister) {
            // The list holds owning raw pointers, and pop_back alone would leak the P-state.
            delete table->pstates.back();
            table->pstates.pop_back();
        }
        system.machine().clearTrace();
        // The table's write, and then PstateMaxVal over the tables written (the node's only one).
        EXPECT_EQ(std::vector<bool>{true}, CorePStateTableWriter::write({table.get()}));
        EXPECT_EQ(c.expected, (system.machine().peekNode(0, F3, D18F3xDC) >> 8) & 7u);
        EXPECT_EQ(c.dcWrites, pciWrites(system.machine(), F3, D18F3xDC).size());
        std::vector<uint32_t> writes = msrAccesses(system.machine(), true);
        // One MSR write per remaining entry, registers 0 up to and including the disabled one; for
        // sorn with register 5 that makes six. It is fatal on a mismatch because back() on an
        // empty vector is undefined.
        ASSERT_EQ(size_t(c.disabledRegister + 1), writes.size());
        EXPECT_EQ(MSR_C001_0064 + c.disabledRegister, writes.back());
        // The disabled P-state is written too: its enable bit is gone, while its codes and current
        // fields stay as they were.
        EXPECT_EQ(fields, system.machine().peekMsr(0, MSR_C001_0064 + c.disabledRegister));

        system.machine().clearTrace();
        // A register table can be written only to the MSRs. The other two targets must be turned
        // down before any access, reads included.
        EXPECT_FALSE(table->writeToHardware(CorePStateTable::Fused));
        EXPECT_FALSE(table->writeToHardware(CorePStateTable::Pss));
        EXPECT_EQ(0, registerAccesses(system.machine()));
    }
}

// Every index is checked before the first write: a table with an index past the family's
// last register (or below the first) is refused whole.
TEST(FamilyTableWriteBack, AnIndexOutsideTheRegistersWritesNothing)
{
    struct Case
    {
        const char* preset;
        int badIndex;
    };
    // Each index is the first one beyond the family's registers: Vesk ends at 4, the others at 7.
    // The -1 entry covers the lower end.
    const Case cases[] = {{"vesk", 5}, {"taly", 8}, {"sorn", 8}, {"pirk", 8},
                          {"cadi", 8}, {"mure", 8}, {"sorn", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " index " + std::to_string(c.badIndex));
        VeskTestSystem system(sim::Profile::preset(c.preset));
        std::unique_ptr<CorePStateTable> table = msrTable(c.preset, system, false);
        // Entries 0 and 2 are used below, so a shorter table has to stop the test.
        ASSERT_GE(table->pstates.size(), 3u);
        // Flipping the lowest FID bit gives the first P-state something to write. Since it comes
        // before the bad entry, a write that checked indices as it went along would already have
        // stored it.
        table->pstates[0]->setFid(table->pstates[0]->fid() ^ 1u);
        table->pstates[2]->setHardwareIndex(c.badIndex);
        system.machine().clearTrace();
        EXPECT_FALSE(table->writeToHardware(CorePStateTable::Msr));
        EXPECT_TRUE(msrAccesses(system.machine(), true).empty());
        EXPECT_TRUE(pciWrites(system.machine(), F3, D18F3xDC).empty());
    }
}

// A table whose number of boosted P-states (D18F4x15C) could not be read does not know which
// register a software number stands for: its write is refused whole, with no register written.
TEST(FamilyTableWriteBack, AnUnreadBoostedCountWritesNothing)
{
    for (const char* preset : {"vesk", "sorn", "pirk", "cadi", "mure"}) {
        SCOPED_TRACE(preset);
        VeskTestSystem system(sim::Profile::preset(preset));
        // The fault must be in place while the table is built, because that is when the boosted
        // count is read.
        system.machine().addFault(sim::Fault::pci(0, 4, 0x15C, sim::Access::Read));
        std::unique_ptr<CorePStateTable> table = msrTable(preset, system, false);
        // Removed again so that the write meets a healthy machine. The refusal must come from what
        // the table remembers of its construction, not from another failing read.
        system.machine().clearFaults();
        ASSERT_FALSE(table->boostStateCountRead());
        ASSERT_FALSE(table->pstates.empty());
        // A real change is pending, so the absence of writes cannot be explained by there being
        // nothing to store.
        table->pstates[0]->setFid(table->pstates[0]->fid() ^ 1u);
        system.machine().clearTrace();
        EXPECT_FALSE(table->writeToHardware(CorePStateTable::Msr));
        EXPECT_TRUE(msrAccesses(system.machine(), true).empty());
        EXPECT_TRUE(pciWrites(system.machine(), F3, D18F3xDC).empty());
    }
}

TEST(FamilyTableWriteBack, EmptyTableWritesNothing)
{
    for (const char* preset : {"vesk", "taly", "sorn", "pirk", "cadi", "mure"}) {
        SCOPED_TRACE(preset);
        VeskTestSystem system(sim::Profile::preset(preset));
        std::unique_ptr<CorePStateTable> table = msrTable(preset, system, false);
        for (CorePState* pstate : table->pstates)
            delete pstate;
        // The pointers were just deleted; clearing the list keeps the table from using or freeing
        // them again.
        table->pstates.clear();
        system.machine().clearTrace();
        // An empty table reports false rather than success, and PstateMaxVal is not reset to 0 on
        // its account.
        EXPECT_FALSE(table->writeToHardware(CorePStateTable::Msr));
        EXPECT_TRUE(msrAccesses(system.machine(), true).empty());
        EXPECT_TRUE(pciWrites(system.machine(), F3, D18F3xDC).empty());
    }
}

TEST(FamilyTableWriteBack, NoEnabledPStateGivesZero)
{
    // CPU 0 alone: its table is all the node's P-states.
    sim::Profile profile = sim::Profile::preset("cadi");
    profile.cpus.resize(1);
    VeskTestSystem system(profile);
    CorePStateTableCadi table(system.accessor(), system.cpu(0), CorePStateTable::Msr, false);
    for (CorePState* pstate : table.pstates)
        pstate->setEnabled(false);
    // With no enabled P-state the write still succeeds, and PstateMaxVal falls back to 0. Compare
    // the empty table, which is refused.
    EXPECT_EQ(std::vector<bool>{true}, CorePStateTableWriter::write({&table}));
    EXPECT_EQ(0, table.pstateMaxVal());
}

TEST(FamilyTableWriteBack, UnreadablePStateMaxValue)
{
    VeskTestSystem sorn(sim::Profile::preset("sorn"));
    CorePStateTableSorn sornTable(sorn.accessor(), sorn.cpu(0), CorePStateTable::Msr, false);
    VeskTestSystem cadi(sim::Profile::preset("cadi"));
    CorePStateTableCadi cadiTable(cadi.accessor(), cadi.cpu(0), CorePStateTable::Msr, false);
    // Both tables were built while the register was readable, so the fault strikes the later calls
    // and not construction.
    for (VeskTestSystem* system : {&sorn, &cadi}) {
        system->machine().addFault(sim::Fault::pci(0, F3, D18F3xDC, sim::Access::Read));
        system->machine().clearTrace();
    }
    // An unreadable register yields 0, the same answer as a genuine 0. The setter's false result
    // is what reveals the failure, and it must not write without first having read the word.
    EXPECT_EQ(0, sornTable.pstateMaxVal());
    EXPECT_FALSE(sornTable.setPStateMaxVal(2));
    EXPECT_EQ(0, cadiTable.pstateMaxVal());
    EXPECT_FALSE(cadiTable.setPStateMaxVal(2));
    EXPECT_TRUE(pciWrites(sorn.machine(), F3, D18F3xDC).empty());
    EXPECT_TRUE(pciWrites(cadi.machine(), F3, D18F3xDC).empty());
}

TEST(FamilyTableLimits, PartsExamples)
{
    {
        VeskTestSystem system(sim::Profile::preset("sorn"));
        CorePStateTableSorn table(system.accessor(), system.cpu(0), CorePStateTable::Msr, false);
        // 100 * (14 + 16) = 3000. The voltages below correspond to VID 12 (1.55 - 0.15 = 1.4) and
        // VID 64 (1.55 - 0.8 = 0.75).
        EXPECT_EQ(3000u, table.maxFrequency());  // cof 14
        EXPECT_NEAR(1.4, table.maxVoltage(), 1e-9);
        EXPECT_NEAR(0.75, table.minVoltage(), 1e-9);
        EXPECT_EQ(1, table.boostStateCount());
    }
    {
        sim::Profile profile = sim::Profile::preset("sorn");
        // A zero limit code means that no limit is given, so the voltages are 0.0 and not the 1.55
        // V that VID 0 would decode to. The PLL word lacks 0x40, so its FID is ignored and the
        // maximum is 1600, not 2400.
        profile.setMsr(0xC0010071, 0x0000000000000000ull);
        profile.setNodePciAll(F3, 0xD4, 0x00000008);  // PLL FID 8, not in force
        VeskTestSystem system(profile);
        CorePStateTableSorn table(system.accessor(), system.cpu(0), CorePStateTable::Msr, false);
        EXPECT_EQ(1600u, table.maxFrequency());
        EXPECT_EQ(0.0, table.maxVoltage());
        EXPECT_EQ(0.0, table.minVoltage());
    }
    {
        sim::Profile profile = sim::Profile::preset("pirk");
        // The word carries 0x40, so here the FID counts: 100 * (8 + 16) = 2400.
        profile.setNodePciAll(F3, 0xD4, 0x00000048);  // PLL FID 8 in force
        VeskTestSystem system(profile);
        CorePStateTablePirk table(system.accessor(), system.cpu(0), CorePStateTable::Msr, false);
        EXPECT_EQ(2400u, table.maxFrequency());
    }
    {
        sim::Profile profile = sim::Profile::preset("mure");
        // The low byte is the maximum-voltage VID, 0x20, and the word shifted right by 10 is the
        // minimum-voltage VID, 0xC1. In Mure's steps of 6.25 mV these are 1.55 - 32 * 0.00625 =
        // 1.35 V and 1.55 - 193 * 0.00625 = 0.34375 V.
        profile.setNodePciAll(F5, 0x17C, 0x00030420);
        VeskTestSystem system(profile);
        CorePStateTableMure table(system.accessor(), system.cpu(0), CorePStateTable::Msr, false);
        EXPECT_EQ(0x20, table.maxVid());
        EXPECT_EQ(0xC1, table.minVid());
        EXPECT_NEAR(1.35, table.maxVoltage(), 1e-9);
        EXPECT_NEAR(0.34375, table.minVoltage(), 1e-9);
        system.machine().pokeNode(0, F5, 0x17C, 0);
        // A second table is built to pick up the zeroed word; as on Sorn, zero codes give 0.0 V
        // for both limits.
        CorePStateTableMure zero(system.accessor(), system.cpu(0), CorePStateTable::Msr, false);
        EXPECT_EQ(0.0, zero.maxVoltage());
        EXPECT_EQ(0.0, zero.minVoltage());
    }
    {
        sim::Profile profile = sim::Profile::preset("cadi");
        // The bits set here all lie in the low part of the register. Both limits are still
        // expected to be 0, so these bits must not be taken for limit codes.
        profile.setMsr(0xC0010071, 0x0000000000022014ull);
        VeskTestSystem system(profile);
        CorePStateTableCadi table(system.accessor(), system.cpu(0), CorePStateTable::Msr, false);
        EXPECT_EQ(0u, table.maxFrequency());
        EXPECT_EQ(0.0, table.maxVoltage());
    }
}

// Pirk2 tables never read D18F4x15C and so never start with boosted P-states; their P-states
// still read it (and take 0).
TEST(FamilyTableLimits, Pirk2IgnoresTheBoostedCount)
{
    for (const char* preset : {"pirk", "pirk2"}) {
        SCOPED_TRACE(preset);
        sim::Profile profile = sim::Profile::preset(preset);
        // Bits [4:2] of 0x8 hold 2, so both machines offer two boosted P-states and only pirk may
        // take them.
        profile.setNodePciAll(F4, 0x15C, 0x00000008);
        profile.acpi.insert("pss", true);
        VeskTestSystem system(profile);
        std::vector<PSSEntry> entries{pss(0), pss(1)};
        // Built from two ACPI entries and not from the registers. On pirk the table still has to
        // begin with Pb0, ahead of the P-states the entries describe.
        CorePStateTablePirk table(system.accessor(), system.cpu(0), entries, false);
        const bool pirk2 = std::string(preset) == "pirk2";
        EXPECT_EQ(pirk2 ? 0 : 2, table.boostStateCount());
        EXPECT_EQ(!pirk2, table.boostSupported());
        // Fatal when empty, because front() on an empty vector is undefined.
        ASSERT_FALSE(table.pstates.empty());
        EXPECT_EQ(pirk2 ? "P0" : "Pb0", table.pstates.front()->name());
    }
}

} // namespace
