/*
 * Checks, for several processor families, which source a list of P-state tables is built from and
 * how single P-states and tables treat disabled, out-of-range, malformed or unreadable input. Most
 * tests start from a preset profile, adjust it, build a simulated system and then go through the
 * list factory or call a family's constructor directly. Where a test counts register accesses, it
 * clears the trace after the system is built, so that only the code under test is measured.
 * Expected indexes follow one rule: firmware Control values count from P0, behind the node's
 * boosted states.
 */
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateCadi.h"
#include "pstates/CorePStateMure.h"
#include "pstates/CorePStatePirk.h"
#include "pstates/CorePStateSorn.h"
#include "pstates/CorePStateTableCadi.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/CorePStateTableMure.h"
#include "pstates/CorePStateTablePirk.h"
#include "pstates/CorePStateTableSorn.h"
#include "pstates/CorePStateTaly.h"
#include "pstates/CorePStateVesk.h"
#include "tests/pstates/FamilyPStateTestSupport.h"
#include "tests/pstates/VeskTestSystem.h"

#include "app/FamilyFactory.h"

#include <gtest/gtest.h>

#include <memory>

using namespace familytest;

namespace {

typedef CorePStateTable::CorePStateTableList TableList;
typedef FamilyFactory<TableList, CorePStateTableListFactoryParam> TableListFactory;
typedef CorePStateTable::Source Source;

// Custom can serve as the marker because no row expects a list with that source; the one row that
// asks for it expects no list either.
const Source NONE = CorePStateTable::Custom;  // "no list" in the table below

// Returns the preset, with _PSS and XPSS objects added on request. The XPSS buffer size of 8 bytes
// matches the 64-bit Control that the P-state constructors insist on.
sim::Profile withFirmware(const char* preset, bool firmware)
{
    sim::Profile profile = sim::Profile::preset(preset);
    if (firmware) {
        profile.acpi.insert("pss", true);
        profile.acpi.insert("xpss", true);
        profile.acpi.insert("xpssBufferSize", 8);
    }
    return profile;
}

// Lets the factory pick the table class that fits the system. The result is null when no source
// gives a list; otherwise the caller owns the list.
std::unique_ptr<TableList> tables(VeskTestSystem& system, Source source, bool strict, bool includeDisabled = false)
{
    CorePStateTableListFactoryParam param(&system.accessor(), source, strict, includeDisabled);
    return std::unique_ptr<TableList>(TableListFactory::createForSystem(system.accessor(), param));
}

// One request to the factory and the source that must answer it. A strict request accepts only the
// source asked for; a request that is not strict may fall back to another.
struct FallbackCase
{
    const char* preset;
    bool firmware;     // the machine offers _PSS and XPSS objects
    Source asked;
    bool strict;
    Source expected;   // NONE: no list
};

void PrintTo(const FallbackCase& c, std::ostream* os)
{
    *os << c.preset << (c.firmware ? " with firmware" : "") << ", source " << static_cast<int>(c.asked)
        << (c.strict ? " strictly" : "");
}

// Falling back prefers firmware tables to the MSRs: mure has no fused source, so a lenient request
// for it ends at Pss with firmware and at Msr without, while a strict one gives no list.
const FallbackCase FALLBACK_CASES[] = {
    {"sorn", false, CorePStateTable::Auto, false, CorePStateTable::Msr},
    {"sorn", true, CorePStateTable::Auto, false, CorePStateTable::Pss},
    {"sorn", true, CorePStateTable::Xpss, true, CorePStateTable::Xpss},
    {"sorn", false, CorePStateTable::Pss, true, NONE},
    {"sorn", false, CorePStateTable::Generated, false, CorePStateTable::Msr},  // no generated tables
    {"sorn", false, CorePStateTable::Generated, true, NONE},
    {"sorn", false, CorePStateTable::Fused, true, CorePStateTable::Fused},
    {"pirk", false, CorePStateTable::Fused, true, CorePStateTable::Fused},
    {"pirk2", true, CorePStateTable::Auto, false, CorePStateTable::Pss},
    {"cadi", false, CorePStateTable::Fused, true, CorePStateTable::Fused},
    {"cadi", true, CorePStateTable::Msr, true, CorePStateTable::Msr},
    {"cadi", false, CorePStateTable::Custom, false, NONE},
    {"mure", false, CorePStateTable::Fused, true, NONE},
    {"mure", false, CorePStateTable::Fused, false, CorePStateTable::Msr},
    {"mure", true, CorePStateTable::Fused, false, CorePStateTable::Pss},
    {"mure", true, CorePStateTable::Xpss, true, CorePStateTable::Xpss},
    {"mure", false, CorePStateTable::Auto, false, CorePStateTable::Msr},
};

class FamilySourceFallback : public ::testing::TestWithParam<FallbackCase>
{
};

// Compares the source recorded in each table, which is the one really used and not the one asked
// for.
TEST_P(FamilySourceFallback, FirstSourceThatWorks)
{
    const FallbackCase& c = GetParam();
    VeskTestSystem system(withFirmware(c.preset, c.firmware));
    std::unique_ptr<TableList> list = tables(system, c.asked, c.strict);
    // Has to return here, since there is no list to look into.
    if (c.expected == NONE) {
        EXPECT_FALSE(list);
        return;
    }
    ASSERT_TRUE(list);
    // One table for each CPU of the topology.
    EXPECT_EQ(system.topology().cpus().size(), list->size());
    for (const CorePStateTable* table : *list) {
        EXPECT_EQ(c.expected, table->source);
        EXPECT_FALSE(table->pstates.empty());
    }
}

// Joins all four inputs of a case, because GoogleTest demands unique names; two rows that differ
// only in the expected source would clash.
INSTANTIATE_TEST_SUITE_P(Sources, FamilySourceFallback, ::testing::ValuesIn(FALLBACK_CASES),
                         [](const ::testing::TestParamInfo<FallbackCase>& info) {
                             std::string name = info.param.preset;
                             name += info.param.firmware ? "_firmware_" : "_plain_";
                             name += CorePStateTable::sourceWord(info.param.asked);
                             name += info.param.strict ? "_strict" : "_fallback";
                             return name;
                         });

// A strict request for a source the family lacks must be turned down without touching the
// hardware, both through the factory and by the table constructor itself.
TEST(FamilySources, MureFusedStrictReadsNothing)
{
    VeskTestSystem system(sim::Profile::preset("mure"));
    system.machine().clearTrace();
    EXPECT_FALSE(tables(system, CorePStateTable::Fused, true));
    EXPECT_EQ(0, registerAccesses(system.machine()));
    EXPECT_EQ("PStateTableMure: Unknown Source", errorOf([&] {
                  CorePStateTableMure(system.accessor(), system.cpu(0), CorePStateTable::Fused, false);
              }));
    // The trace was not cleared in between, so this covers the factory call and the constructor
    // together.
    EXPECT_EQ(0, registerAccesses(system.machine()));
}

// This table constructor reads registers only, so a firmware source, Auto or Generated is refused
// with a text that names the class. Firmware tables are built from a vector of entries instead.
TEST(FamilySources, UnknownRegisterSources)
{
    VeskTestSystem sorn(sim::Profile::preset("sorn"));
    EXPECT_EQ("PStateTableSorn: Unknown Source",
              errorOf([&] { CorePStateTableSorn(sorn.accessor(), sorn.cpu(0), CorePStateTable::Pss, false); }));
    VeskTestSystem pirk(sim::Profile::preset("pirk"));
    EXPECT_EQ("PStateTablePirk: Unknown Source",
              errorOf([&] { CorePStateTablePirk(pirk.accessor(), pirk.cpu(0), CorePStateTable::Auto, false); }));
    VeskTestSystem cadi(sim::Profile::preset("cadi"));
    cadi.machine().clearTrace();
    EXPECT_EQ("PStateTableCadi: Unknown Source", errorOf([&] {
                  CorePStateTableCadi(cadi.accessor(), cadi.cpu(0), CorePStateTable::Generated, false);
              }));
    EXPECT_EQ(0, registerAccesses(cadi.machine()));
}

// Firmware tables start with the boosted P-states, read from C001_0064 on.
TEST(FamilySources, PssTablesStartWithTheBoostedPStates)
{
    struct Case
    {
        const char* preset;
        std::vector<std::string> names;
    };
    // The names with "Pb" mark the boosted states: one for sorn, two for cadi and mure, none for
    // pirk.
    const Case cases[] = {
        {"sorn", {"Pb0", "P0", "P1", "P2", "P3"}},
        {"cadi", {"Pb0", "Pb1", "P0", "P1", "P2", "P3", "P4"}},
        {"mure", {"Pb0", "Pb1", "P0", "P1", "P2", "P3", "P4", "P5"}},
        {"pirk", {"P0", "P1", "P2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        VeskTestSystem system(withFirmware(c.preset, true));
        std::unique_ptr<TableList> list = tables(system, CorePStateTable::Pss, true);
        ASSERT_TRUE(list);
        const CorePStateTable& table = *list->front();
        // An ASSERT, because the loop below indexes the table by the expected count.
        ASSERT_EQ(c.names.size(), table.pstates.size());
        for (size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(c.names[i], table.pstates[i]->name());
            // Boosted states come first and none is missing, so the position in the table equals
            // the hardware index.
            EXPECT_EQ(int(i), table.pstates[i]->hardwareIndex());
            // Exactly the boosted P-states lack a PSS entry, as they are read from the MSRs and
            // firmware does not describe them.
            EXPECT_EQ(!table.pstates[i]->isBoosted(), table.pstates[i]->pssEntry() != nullptr);
        }
    }
}

// A boosted register that is disabled stays out of a firmware table unless disabled P-states
// are asked for; the entries still count from P0 after both boosted states.
TEST(FamilySources, ADisabledBoostedRegisterIsLeftOutOfAPssTable)
{
    sim::Profile profile = sim::Profile::preset("sorn");
    // The count sits from bit 2 upwards: 0x0B is 1011b, and bits 3:2 are 10b, so two.
    profile.setNodePciAll(F4, 0x15C, 0x0000000B);                  // two boosted states
    profile.setMsr(MSR_C001_0064 + 1, 0x00000028000020D0ull);     // Pb1 disabled
    VeskTestSystem system(profile);
    for (bool includeDisabled : {false, true}) {
        SCOPED_TRACE(includeDisabled);
        // Entries 0 and 1 select registers 2 and 3, behind both boosted states, whether or not Pb1
        // gets into the table.
        CorePStateTableSorn table(system.accessor(), system.cpu(0), std::vector<PSSEntry>{pss(0), pss(1)},
                                  includeDisabled);
        std::vector<std::string> names;
        for (const CorePState* pstate : table.pstates)
            names.push_back(pstate->name());
        const std::vector<std::string> expected = includeDisabled
                                                      ? std::vector<std::string>{"Pb0", "Pb1", "P0", "P1"}
                                                      : std::vector<std::string>{"Pb0", "P0", "P1"};
        ASSERT_EQ(expected, names);
        EXPECT_EQ(CorePStateTable::Pss, table.source);
        // Remains 2 even when the table holds only Pb0, so it must not be derived from the number
        // of boosted rows.
        EXPECT_EQ(2, table.boostStateCount());
        // Leaving out Pb1 moves P0 one place forward in the table, but its hardware index stays 2.
        const CorePState& p0 = *table.pstates[includeDisabled ? 2 : 1];
        EXPECT_EQ(2, p0.hardwareIndex());
        if (includeDisabled) {
            EXPECT_TRUE(table.pstates[1]->isBoosted());
            EXPECT_FALSE(table.pstates[1]->isEnabled());
        }
    }
}

TEST(FamilySources, ControlCountsFromP0AfterTheNodesBoostedStates)
{
    {
        sim::Profile profile = sim::Profile::preset("sorn");
        profile.setNodePciAll(F4, 0x15C, 0x0000000B);  // two boosted states
        VeskTestSystem system(profile);
        // Building the system may read registers too; from here on, only the accesses of the
        // P-state constructor are recorded.
        system.machine().clearTrace();
        CorePStateSorn p1(system.accessor(), system.cpu(0), pss(1), false);
        // Control 1 plus two boosted states is register 3, and that is the one P-state MSR
        // touched.
        EXPECT_EQ(std::vector<uint32_t>{MSR_C001_0064 + 3}, msrAccesses(system.machine(), false));
        EXPECT_EQ("P1", p1.name());
        EXPECT_EQ(3, p1.hardwareIndex());
        EXPECT_EQ(1, p1.softwareIndex());
        EXPECT_EQ(1800u, p1.frequency());  // C001_0067 is the preset's P2 register
    }
    {
        sim::Profile profile = sim::Profile::preset("cadi");
        // 0x07 is 0111b, so bits 3:2 are 01b and the preset's two boosted states become one.
        // Control 1 then selects register 2.
        profile.setNodePciAll(F4, 0x15C, 0x00000007);  // one boosted state
        VeskTestSystem system(profile);
        system.machine().clearTrace();
        CorePStateCadi p1(system.accessor(), system.cpu(0), pss(1), false);
        EXPECT_EQ(std::vector<uint32_t>{MSR_C001_0064 + 2}, msrAccesses(system.machine(), false));
        EXPECT_EQ("P1", p1.name());
        EXPECT_EQ(2, p1.hardwareIndex());
        EXPECT_EQ(1, p1.softwareIndex());
        // The XPSS path must add the same boosted count as the PSS path, so it arrives at the same
        // register.
        CorePStateMure x1(system.accessor(), system.cpu(0), xpss(1), false);
        EXPECT_EQ(2, x1.hardwareIndex());
        EXPECT_EQ(1, x1.softwareIndex());
    }
}

TEST(FamilySources, OutOfRangeControlIsSkipped)
{
    VeskTestSystem system(sim::Profile::preset("cadi"));  // two boosted: Control 6 would be C001_006C
    system.machine().clearTrace();
    EXPECT_EQ("PSS is referencing PState 6 , which is out of range.",
              errorOf([&] { CorePStateCadi(system.accessor(), system.cpu(0), pss(6), true); }));
    // 0x100 has its lowest byte at zero. Code that looked at that byte alone would take it for P0,
    // so this shows that the wider value is checked.
    EXPECT_EQ("XPSS is referencing PState 256 , which is out of range.",
              errorOf([&] { CorePStateMure(system.accessor(), system.cpu(0), xpss(0x100), true); }));
    // Both values were refused before any MSR was read.
    EXPECT_TRUE(msrAccesses(system.machine(), false).empty());

    VeskTestSystem sorn(sim::Profile::preset("sorn"));  // one boosted: Control 7 would be C001_006C
    EXPECT_EQ("PSS is referencing PState 7 , which is out of range.",
              errorOf([&] { CorePStateSorn(sorn.accessor(), sorn.cpu(0), pss(7), true); }));
    // A table drops an entry whose P-state cannot be made and carries on with the next: of
    // Controls 0, 7 and 2 the first and last remain, behind Pb0. Asking for disabled P-states does
    // not bring the out-of-range one back.
    CorePStateTableSorn table(sorn.accessor(), sorn.cpu(0), std::vector<PSSEntry>{pss(0), pss(7), pss(2)}, true);
    ASSERT_EQ(3u, table.pstates.size());
    EXPECT_EQ("Pb0", table.pstates[0]->name());
    EXPECT_EQ("P0", table.pstates[1]->name());
    EXPECT_EQ("P2", table.pstates[2]->name());
}

// The number in the text depends on the source. Firmware messages give the Control value, counted
// from P0, while the MSR message gives the register number, counted from C001_0064.
TEST(FamilySources, DisabledTextsNameTheirIndex)
{
    VeskTestSystem sorn(sim::Profile::preset("sorn"));
    // On sorn, with one boosted state, Control 5 is register 6, the same register that the MSR
    // message further down calls PState 6.
    EXPECT_EQ("PSS is referencing PState 5 , which is Disabled.",
              errorOf([&] { CorePStateSorn(sorn.accessor(), sorn.cpu(0), pss(5), false); }));
    EXPECT_EQ("XPSS is referencing PState 5 , which is Disabled.",
              errorOf([&] { CorePStateSorn(sorn.accessor(), sorn.cpu(0), xpss(5), false); }));
    EXPECT_EQ("MSR address is referring to PState 6 , which is disabled.", errorOf([&] {
                  CorePStateSorn(sorn.accessor(), sorn.cpu(0), MSR_C001_0064 + 6, false);
              }));
    // The text for fused registers carries no index at all.
    EXPECT_EQ("P-State Specification register is referring to disabled PState.", errorOf([&] {
                  CorePStatePirk(sorn.accessor(), sorn.cpu(0), uint16_t(0x1F8), false);
              }));

    sim::Profile profile = sim::Profile::preset("cadi");
    profile.setMsr(MSR_C001_0064 + 7, 0x0000015A00005844ull);  // disabled, with fields of its own
    VeskTestSystem cadi(profile);
    // Control 5 plus two boosted states is register 7, the one set above.
    EXPECT_EQ("PSS is referencing PState 5 , which is Disabled.",
              errorOf([&] { CorePStateCadi(cadi.accessor(), cadi.cpu(0), pss(5), false); }));
    EXPECT_EQ("XPSS is referencing PState 5 , which is Disabled.",
              errorOf([&] { CorePStateMure(cadi.accessor(), cadi.cpu(0), xpss(5), false); }));
    // The same register is accepted when disabled P-states are wanted. Its fields are decoded as
    // usual, and 7 - 2 makes it P5.
    CorePStateCadi included(cadi.accessor(), cadi.cpu(0), MSR_C001_0064 + 7, true);
    EXPECT_FALSE(included.isEnabled());
    EXPECT_EQ(1000u, included.frequency());
    EXPECT_EQ("P5", included.name());
}

// The size of Control is checked before it is used to pick a register, so a short one costs no
// register access in any of the four families.
TEST(FamilySources, ShortXpssControlIsRefusedBeforeAnyRead)
{
    for (const char* preset : {"sorn", "pirk", "cadi", "mure"}) {
        SCOPED_TRACE(preset);
        VeskTestSystem system(sim::Profile::preset(preset));
        system.machine().clearTrace();
        const XPSSEntry shortControl = xpss(1, 4);
        const std::string text = errorOf([&] {
            // A std::string, because == on the const char* would compare addresses instead of
            // text.
            const std::string name = preset;
            if (name == "sorn")
                CorePStateSorn(system.accessor(), system.cpu(0), shortControl, true);
            else if (name == "pirk")
                CorePStatePirk(system.accessor(), system.cpu(0), shortControl, true);
            else if (name == "cadi")
                CorePStateCadi(system.accessor(), system.cpu(0), shortControl, true);
            else
                CorePStateMure(system.accessor(), system.cpu(0), shortControl, true);
        });
        EXPECT_EQ("XPSS Control size incorrect (must be 64 bits)", text);
        EXPECT_EQ(0, registerAccesses(system.machine()));
    }
}

// A P-state register that cannot be read makes no P-state, whether disabled P-states are wanted
// or not: its zeros would pass for a P-state that a Save writes back. Once the register reads
// again, the P-state is made as before. The other CPUs' tables are whole.
TEST(FamilySources, UnreadablePStateRegisterMakesNoPState)
{
    // Register 1 is P0 or a boosted state, depending on the preset, so the tests below go by
    // hardware index and not by name.
    const uint32_t msr = MSR_C001_0064 + 1;
    for (const char* preset : {"vesk", "taly", "sorn", "pirk", "pirk2", "cadi", "mure"}) {
        for (bool includeDisabled : {false, true}) {
            SCOPED_TRACE(std::string(preset) + (includeDisabled ? " with disabled" : ""));
            VeskTestSystem system(sim::Profile::preset(preset));
            const CPU* cpu = system.cpu(0);
            // The fault hits one read on this CPU only and is then used up, so the constructor
            // call below consumes it.
            system.machine().addFault(sim::Fault::msr(msr, sim::Access::Read, cpu->processorIndex, sim::Fault::Once));
            const std::string name = preset;
            const std::string text = errorOf([&] {
                if (name == "vesk")
                    CorePStateVesk(system.accessor(), cpu, msr, includeDisabled);
                else if (name == "taly")
                    CorePStateTaly(system.accessor(), cpu, msr, includeDisabled);
                else if (name == "sorn")
                    CorePStateSorn(system.accessor(), cpu, msr, includeDisabled);
                else if (name == "cadi")
                    CorePStateCadi(system.accessor(), cpu, msr, includeDisabled);
                else if (name == "mure")
                    CorePStateMure(system.accessor(), cpu, msr, includeDisabled);
                else
                    CorePStatePirk(system.accessor(), cpu, msr, includeDisabled);
            });
            EXPECT_EQ("PState register not readable", text);

            // Armed again, because the direct constructor call has used up the first fault.
            system.machine().addFault(sim::Fault::msr(msr, sim::Access::Read, cpu->processorIndex, sim::Fault::Once));
            // The order of these two calls matters: the first list meets the fault, and the second
            // is built once the register reads again and serves as the reference.
            std::unique_ptr<TableList> failed = tables(system, CorePStateTable::Msr, true, includeDisabled);
            std::unique_ptr<TableList> whole = tables(system, CorePStateTable::Msr, true, includeDisabled);
            ASSERT_TRUE(failed && whole);
            ASSERT_EQ(failed->size(), whole->size());
            for (std::size_t t = 0; t < whole->size(); ++t) {
                // Only the table of the CPU with the fault may differ; the comparison is by
                // pointer, within the reference list.
                const bool own = (*whole)[t] == whole->tableForCPU(cpu);
                // What the failed list should hold: the reference indexes, without index 1 in the
                // affected table. Comparing against this also shows that no other P-state was
                // lost.
                std::vector<int> expected;
                for (const CorePState* pstate : (*whole)[t]->pstates)
                    if (!own || pstate->hardwareIndex() != 1)
                        expected.push_back(pstate->hardwareIndex());
                std::vector<int> made;
                for (const CorePState* pstate : (*failed)[t]->pstates)
                    made.push_back(pstate->hardwareIndex());
                EXPECT_EQ(made, expected) << "table " << t;
            }
            // Makes sure the reference really contains hardware index 1. Without it, the
            // comparison above would hold even if that P-state were missing from both lists.
            const CorePStateTable* own = whole->tableForCPU(cpu);
            ASSERT_TRUE(own && own->pstates.size() > 1);
            EXPECT_EQ(own->pstates[1]->hardwareIndex(), 1);
        }
    }
}

} // namespace
