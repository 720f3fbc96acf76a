/*
 * Checks which source the Vesk list factory uses for its P-state tables and when it gives no list
 * at all. A strict request may use only the source it names, while any other request can move on:
 * from the firmware's objects to the MSRs, and from the MSRs to the fused registers. The tests
 * prepare a profile or poke registers of the simulated machine, call build() and look at the
 * source, number and owners of the tables. The factory for blank P-states is checked along with
 * it.
 */
#include "lowlevel/CPU.h"
#include "lowlevel/CPUFeatures.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePState.h"
#include "pstates/CorePStateListFactoryVesk.h"
#include "pstates/CorePStateTable.h"
#include "pstates/CorePStateTableListFactoryParam.h"
#include "pstates/CorePStateTableListFactoryVesk.h"
#include "pstates/CorePStateVesk.h"
#include "tests/pstates/VeskTestSystem.h"

#include "app/FamilyFactory.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <memory>

namespace {

typedef CorePStateTable::CorePStateTableList TableList;
typedef FamilyFactory<TableList, CorePStateTableListFactoryParam> TableListFactory;
typedef FamilyFactory<CorePState::CorePStateList, SystemAccessor> BlankListFactory;

constexpr uint32_t MSR_C001_0064 = CorePStateVesk::MSR_C001_0064;
// The enable bit of a P-state register. Clearing it alone leaves the other fields in place, so the
// P-state can still be read as a disabled one.
constexpr uint64_t ENABLE = 1ull << 63;

// The returned list belongs to the caller and is empty as a pointer, not as a list, when nothing
// could be built. Disabled P-states are left out unless includeDisabled is set.
std::unique_ptr<TableList> build(VeskTestSystem& system, CorePStateTable::Source source,
                                 bool strict, bool includeDisabled = false)
{
    CorePStateTableListFactoryParam param(&system.accessor(), source, strict, includeDisabled);
    return std::unique_ptr<TableList>(TableListFactory::createForSystem(system.accessor(), param));
}

// The source every table of the list came from, or -1 for no list.
int sourceOf(const std::unique_ptr<TableList>& list)
{
    if (!list)
        return -1;
    // Relies on a list that exists having at least one table. A mixed list is reported as a test
    // failure, but the first table's source is still returned.
    const int source = list->front()->source;
    for (const CorePStateTable* table : *list)
        EXPECT_EQ(source, table->source);
    return source;
}

// Needs a table with at least one P-state that has a CPU, as front() of an empty container is
// undefined.
int apicIdOf(const CorePStateTable* table)
{
    return table->pstates.front()->cpus().front()->apicId;
}

// The casts check the concrete factory type. A family without a factory gives null, and a cast of
// null stays null, so a missing registration fails here too.
TEST(CorePStateTableListFactoryVesk, RegisteredForVeskOnly)
{
    EXPECT_NE(nullptr, dynamic_cast<const CorePStateTableListFactoryVesk*>(
                           TableListFactory::factoryFor(CPUFeatures::Vesk)));
    EXPECT_NE(nullptr, dynamic_cast<const CorePStateListFactoryVesk*>(
                           BlankListFactory::factoryFor(CPUFeatures::Vesk)));
    for (CPUFeatures::Family family : {CPUFeatures::UnknownFamily, CPUFeatures::Family6}) {
        EXPECT_EQ(nullptr, TableListFactory::factoryFor(family));
        EXPECT_EQ(nullptr, BlankListFactory::factoryFor(family));
    }
}

// GoogleTest makes a new fixture for each test, so registers poked in one test do not carry over
// into the next.
class SourceFallback : public ::testing::Test
{
protected:
    SourceFallback()
        : plain(VeskTestSystem::veskProfile())
    {
    }

    VeskTestSystem plain;  // no _PSS and no XPSS
};

// One table per CPU, in CPU order, so here the list index equals the APIC ID.
TEST_F(SourceFallback, AutoWithoutFirmwareObjectsUsesTheMsrs)
{
    std::unique_ptr<TableList> list = build(plain, CorePStateTable::Auto, false);
    ASSERT_TRUE(list);
    EXPECT_EQ(CorePStateTable::Msr, sourceOf(list));
    ASSERT_EQ(4u, list->size());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(i, apicIdOf((*list)[i]));
        EXPECT_EQ(5u, (*list)[i]->pstates.size());
    }
}

// Strict Auto covers firmware objects only and may not touch an MSR. Accesses to other spaces are
// allowed, since looking for the objects needs them.
TEST_F(SourceFallback, AutoStrictReadsNothing)
{
    plain.machine().clearTrace();
    EXPECT_FALSE(build(plain, CorePStateTable::Auto, true));
    for (const sim::TraceEntry& access : plain.machine().trace())
        EXPECT_NE(sim::Space::Msr, access.space) << std::hex << access.reg;
}

TEST_F(SourceFallback, CustomIsNeverBuilt)
{
    EXPECT_FALSE(build(plain, CorePStateTable::Custom, false));
    EXPECT_FALSE(build(plain, CorePStateTable::Custom, true));
}

// There are no generated tables for this family: strict gives nothing, and otherwise the request
// ends at the MSRs as Auto does.
TEST_F(SourceFallback, GeneratedBehavesLikeAuto)
{
    EXPECT_EQ(CorePStateTable::Msr, sourceOf(build(plain, CorePStateTable::Generated, false)));
    EXPECT_FALSE(build(plain, CorePStateTable::Generated, true));
}

TEST_F(SourceFallback, PssWithoutFirmwareObjects)
{
    EXPECT_FALSE(build(plain, CorePStateTable::Pss, true));
    EXPECT_FALSE(build(plain, CorePStateTable::Xpss, true));
    EXPECT_EQ(CorePStateTable::Msr, sourceOf(build(plain, CorePStateTable::Pss, false)));
}

TEST_F(SourceFallback, FusedOnRequest)
{
    EXPECT_EQ(CorePStateTable::Fused, sourceOf(build(plain, CorePStateTable::Fused, true)));
}

// The three outcomes with no enabled P-state: no list when strict, tables of disabled P-states on
// request, and the fused registers when falling back is allowed. The pokes change only the MSRs,
// so the fused P-states remain enabled.
TEST_F(SourceFallback, AllPStatesDisabled)
{
    for (int cpu = 0; cpu < 4; ++cpu)
        for (uint32_t n = 0; n < 5; ++n)
            plain.machine().pokeMsr(cpu, MSR_C001_0064 + n,
                                    plain.machine().peekMsr(cpu, MSR_C001_0064 + n) & ~ENABLE);
    EXPECT_FALSE(build(plain, CorePStateTable::Msr, true));

    std::unique_ptr<TableList> disabled = build(plain, CorePStateTable::Msr, true, true);
    ASSERT_TRUE(disabled);
    EXPECT_EQ(4u, disabled->size());
    for (const CorePState* pstate : disabled->front()->pstates)
        EXPECT_FALSE(pstate->isEnabled());

    // Not strict: the fused registers are next in line.
    EXPECT_EQ(CorePStateTable::Fused, sourceOf(build(plain, CorePStateTable::Msr, false)));
}

// A CPU without P-states is left out and the later tables move up: index 2 now holds the table of
// APIC ID 3. Use tableForCPU() rather than the index to find a CPU's table.
TEST_F(SourceFallback, CpuWithAllRegistersDisabledGetsNoTable)
{
    for (uint32_t n = 0; n < 5; ++n)
        plain.machine().pokeMsr(2, MSR_C001_0064 + n, 0);
    std::unique_ptr<TableList> list = build(plain, CorePStateTable::Msr, true);
    ASSERT_TRUE(list);
    ASSERT_EQ(3u, list->size());
    EXPECT_EQ(nullptr, list->tableForCPU(plain.cpu(2)));
    EXPECT_EQ(3, apicIdOf((*list)[2]));
}

TEST_F(SourceFallback, NoHardwarePStateControl)
{
    sim::Profile profile = VeskTestSystem::veskProfile();
    // 0x79 has bit 7 clear, the bit with which this CPUID leaf announces hardware P-state control.
    profile.setCpuid(0x80000007, sim::CpuidLeaf{0, 0, 0, 0x00000079});
    VeskTestSystem system(profile);

    // The first accessor selects the factory by CPU family, the second is the parameter handed to
    // it. Without P-state control the result is an empty list, whereas the table factory gives no
    // list.
    std::unique_ptr<CorePState::CorePStateList> blanks(
        BlankListFactory::createForSystem(system.accessor(), system.accessor()));
    ASSERT_TRUE(blanks);
    EXPECT_TRUE(blanks->empty());
    for (CorePStateTable::Source source :
         {CorePStateTable::Auto, CorePStateTable::Pss, CorePStateTable::Xpss, CorePStateTable::Msr,
          CorePStateTable::Fused, CorePStateTable::Generated, CorePStateTable::Custom})
        EXPECT_FALSE(build(system, source, false)) << source;
}

TEST_F(SourceFallback, BlankListHasOneVeskPStatePerCpu)
{
    std::unique_ptr<CorePState::CorePStateList> blanks(
        BlankListFactory::createForSystem(plain.accessor(), plain.accessor()));
    ASSERT_TRUE(blanks);
    ASSERT_EQ(4u, blanks->size());
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(nullptr, dynamic_cast<CorePStateVesk*>((*blanks)[i]));
        EXPECT_EQ(plain.cpu(i), (*blanks)[i]->cpu());
        // A blank P-state is not tied to a register yet: 255 is outside the indices 0 to 4 of the
        // registers used above.
        EXPECT_EQ(255, (*blanks)[i]->hardwareIndex());
        EXPECT_EQ((*blanks)[i], blanks->pstateForCPU(plain.cpu(i)));
    }
}

class AcpiSources : public ::testing::Test
{
protected:
    AcpiSources()
        : system(VeskTestSystem::veskAcpiProfile())
    {
    }

    VeskTestSystem system;
};

// The boosted state is missing from _PSS but still belongs in the table. It comes first and has no
// entry, which shifts the others by one: index 1 is P0 and index 4 is P3.
TEST_F(AcpiSources, AutoPrefersPss)
{
    std::unique_ptr<TableList> list = build(system, CorePStateTable::Auto, false);
    EXPECT_EQ(CorePStateTable::Pss, sourceOf(list));
    ASSERT_EQ(4u, list->size());
    const CorePStateTable& table = *list->front();
    ASSERT_EQ(5u, table.pstates.size());
    EXPECT_EQ("Pb0", table.pstates[0]->name());
    EXPECT_EQ(nullptr, table.pstates[0]->pssEntry());
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ("P" + std::to_string(i - 1), table.pstates[i]->name());
        ASSERT_NE(nullptr, table.pstates[i]->pssEntry());
    }
}

TEST_F(AcpiSources, XpssStrict)
{
    std::unique_ptr<TableList> list = build(system, CorePStateTable::Xpss, true);
    EXPECT_EQ(CorePStateTable::Xpss, sourceOf(list));
    ASSERT_EQ(5u, list->front()->pstates.size());
    EXPECT_NE(nullptr, list->front()->pstates[4]->xpssEntry());
    EXPECT_EQ(800u, list->front()->pstates[4]->frequency());
}

TEST_F(AcpiSources, MsrStrictIgnoresTheFirmware)
{
    std::unique_ptr<TableList> list = build(system, CorePStateTable::Msr, true);
    EXPECT_EQ(CorePStateTable::Msr, sourceOf(list));
    // Index 0 would prove nothing, since the boosted state has no entry in a _PSS table either.
    EXPECT_EQ(nullptr, list->front()->pstates[1]->pssEntry());
}

// Objects for two of the four CPUs are enough even when strict. The other two simply get no table
// and are not filled in from another source.
TEST(AcpiSourcesPartial, CpuWithoutObjectGetsNoTable)
{
    sim::Profile profile = VeskTestSystem::veskAcpiProfile();
    profile.acpi.insert("processors", 2);
    VeskTestSystem system(profile);
    std::unique_ptr<TableList> list = build(system, CorePStateTable::Pss, true);
    ASSERT_TRUE(list);
    ASSERT_EQ(2u, list->size());
    EXPECT_EQ(0, apicIdOf((*list)[0]));
    EXPECT_EQ(1, apicIdOf((*list)[1]));
}

// An object that exists but lists no states counts the same as a missing one.
TEST(AcpiSourcesPartial, EmptyObjectsGiveNoTables)
{
    sim::Profile profile = VeskTestSystem::veskAcpiProfile();
    profile.acpi.insert("states", QJsonArray());
    VeskTestSystem system(profile);
    EXPECT_FALSE(build(system, CorePStateTable::Pss, true));
    EXPECT_EQ(CorePStateTable::Msr, sourceOf(build(system, CorePStateTable::Pss, false)));
}

// Damaged ACPI tables must not stop the build with an error; the firmware sources are just treated
// as absent.
TEST(AcpiSourcesPartial, UnreadableTablesFallBackToTheMsrs)
{
    sim::Profile profile = VeskTestSystem::veskAcpiProfile();
    profile.acpi.insert("malformed", QJsonArray{"zeroRsdtAddress", "zeroEntry"});
    VeskTestSystem system(profile);
    EXPECT_FALSE(build(system, CorePStateTable::Pss, true));
    EXPECT_EQ(CorePStateTable::Msr, sourceOf(build(system, CorePStateTable::Pss, false)));
}

} // namespace
