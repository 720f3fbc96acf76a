/*
 * Tests how P-states and tables are grouped into transition domains, using CPUs laid out by hand
 * and no hardware. Each test builds a HandTopology, derives from it a Lists with one blank P-state
 * and one table per CPU, and passes both to PStateEnumerator::enumerateForFamily. The resulting
 * domains are checked as lists of APIC IDs, and failures as the text of the exception. The last
 * test drives the two lookups by CPU directly. The topology has to outlive the lists, since their
 * P-states are built from pointers to its CPUs.
 */
#include "lowlevel/CPU.h"
#include "lowlevel/CPUTopology.h"
#include "lowlevel/Node.h"
#include "lowlevel/Package.h"
#include "lowlevel/SystemAccessor.h"
#include "pstates/CorePStateTableVesk.h"
#include "pstates/CorePStateVesk.h"
#include "pstates/PStateEnumerator.h"
#include "pstates/PStateEnumeratorException.h"
#include "pstates/PStateEnumeratorVesk.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A topology laid out by hand: packages of nodes of CPUs with the given APIC IDs.
class HandTopology : public CPUTopology
{
public:
    // The nesting of the layout is package, node, APIC ID. For example {{{0, 1}, {8, 9}}} is one
    // package with two nodes of two CPUs each.
    explicit HandTopology(const std::vector<std::vector<std::vector<int>>>& layout)
    {
        // Node IDs run on across packages, while the core IDs below start again at 0 in each node.
        int nodeId = 0;
        for (size_t p = 0; p < layout.size(); ++p) {
            Package* package = new Package;
            package->id = static_cast<int>(p);
            m_packages.push_back(package);
            for (const std::vector<int>& apicIds : layout[p]) {
                Node* node = new Node;
                node->id = nodeId++;
                node->package = package;
                package->nodes.push_back(node);
                m_nodes.push_back(node);
                for (int apicId : apicIds) {
                    CPU* cpu = new CPU;
                    cpu->apicId = apicId;
                    // The size is taken before the CPU is appended, so the index equals its
                    // position in m_cpus. With {{{0, 1}, {8, 9}}} the CPU with APIC ID 8 gets
                    // processor index 2 and core ID 0.
                    cpu->processorIndex = static_cast<int>(m_cpus.size());
                    cpu->coreId = static_cast<int>(node->cpus.size());
                    cpu->node = node;
                    node->cpus.push_back(cpu);
                    m_cpus.push_back(cpu);
                }
            }
        }
    }

    // Deletes through the three flat lists, in which each object was entered once, and not through
    // the links between packages, nodes and CPUs.
    ~HandTopology() override
    {
        for (CPU* cpu : m_cpus)
            delete cpu;
        for (Node* node : m_nodes)
            delete node;
        for (Package* package : m_packages)
            delete package;
    }
};

// A table of the CPU built without any hardware: no register can be read, so it is given
// five blank, disabled P-states by hand.
CorePStateTableVesk* tableOfBlanks(SystemAccessor& accessor, const CPU* cpu)
{
    CorePStateTableVesk* table = new CorePStateTableVesk(accessor, cpu, CorePStateTable::Msr, true);
    // Starts at the number of P-states the constructor left, so the indices stay consecutive and
    // the table ends up with at least five entries.
    for (int n = static_cast<int>(table->pstates.size()); n < 5; ++n) {
        CorePStateVesk* pstate = new CorePStateVesk(accessor, cpu);
        pstate->setHardwareIndex(n);
        pstate->setSoftwareIndex(n);
        table->pstates.push_back(pstate);
    }
    return table;
}

// Blank P-states and tables of every CPU of a topology, built without any hardware.
class Lists
{
public:
    // The skip arguments leave out the table or the blank P-state of one CPU, to provoke lookup
    // failures. The default -1 matches none of the APIC IDs used here, so nothing is left out.
    explicit Lists(const CPUTopology& topology, int skipApicId = -1, int skipBlankApicId = -1)
        : accessor(nullptr, nullptr)
    {
        for (const CPU* cpu : topology.cpus()) {
            if (cpu->apicId != skipBlankApicId)
                blanks.push_back(new CorePStateVesk(accessor, cpu));
            if (cpu->apicId != skipApicId)
                tables.push_back(tableOfBlanks(accessor, cpu));
        }
    }

    // Declared first so that it is constructed before the lists and destroyed after them; the
    // P-states and tables are built with a reference to it.
    SystemAccessor accessor;
    CorePState::CorePStateList blanks;
    CorePStateTable::CorePStateTableList tables;
};

// Returns the APIC IDs in domain order. Each pair holds a blank P-state and a table, and both must
// belong to the same CPU. The table needs at least one P-state, because its CPU is read from the
// first one.
std::vector<int> apicIdsOf(const TransitionDomain& domain)
{
    std::vector<int> ids;
    for (const auto& pair : domain) {
        EXPECT_EQ(pair.first->cpu()->apicId, pair.second->pstates.front()->cpu()->apicId);
        ids.push_back(pair.first->cpu()->apicId);
    }
    return ids;
}

// Returns the exception text, or "no error" when nothing is thrown, which includes a null result.
// The unique_ptr frees a list that was not expected.
std::string errorOf(const CPUTopology& topology, const Lists& lists)
{
    try {
        std::unique_ptr<TransitionDomainList> domains(
            PStateEnumerator::enumerateForFamily(CPUFeatures::Vesk, topology, lists.tables, lists.blanks));
    } catch (const PStateEnumeratorException& e) {
        return e.what();
    }
    return "no error";
}

TEST(PStateEnumeratorVesk, RegisteredForVeskSornPirkAndPirk2)
{
    // The cast of a null pointer is null too, so a family with no enumerator fails here just like
    // one with another class.
    for (CPUFeatures::Family family :
         {CPUFeatures::Vesk, CPUFeatures::Sorn, CPUFeatures::Pirk, CPUFeatures::Pirk2})
        EXPECT_NE(nullptr, dynamic_cast<PStateEnumeratorVesk*>(PStateEnumerator::forFamily(family)));
    EXPECT_EQ(nullptr, PStateEnumerator::forFamily(CPUFeatures::Family6));
    EXPECT_EQ(nullptr, PStateEnumerator::forFamily(CPUFeatures::UnknownFamily));
}

TEST(PStateEnumeratorVesk, OnePackageIsOneDomain)
{
    HandTopology topology({{{0, 1, 2, 3}}});
    Lists lists(topology);
    std::unique_ptr<TransitionDomainList> domains(
        PStateEnumerator::enumerateForFamily(CPUFeatures::Vesk, topology, lists.tables, lists.blanks));
    ASSERT_TRUE(domains);
    ASSERT_EQ(1u, domains->size());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), apicIdsOf((*domains)[0]));
    // The pointers are compared: the domain refers to the very objects of the input lists, not to
    // copies of them.
    EXPECT_EQ(lists.blanks[2], (*domains)[0][2].first);
    EXPECT_EQ(lists.tables[2], (*domains)[0][2].second);
}

TEST(PStateEnumeratorVesk, TwoPackagesOfTwoNodes)
{
    // Two nodes share each package, so a split by node would give four domains instead of two.
    HandTopology topology({{{0, 1}, {8, 9}}, {{16, 17}, {24, 25}}});
    Lists lists(topology);
    std::unique_ptr<TransitionDomainList> domains(
        PStateEnumerator::enumerateForFamily(CPUFeatures::Vesk, topology, lists.tables, lists.blanks));
    ASSERT_TRUE(domains);
    ASSERT_EQ(2u, domains->size());
    EXPECT_EQ((std::vector<int>{0, 1, 8, 9}), apicIdsOf((*domains)[0]));
    EXPECT_EQ((std::vector<int>{16, 17, 24, 25}), apicIdsOf((*domains)[1]));
}

TEST(PStateEnumeratorVesk, PackageWithoutCpusAddsNoDomain)
{
    // The first package has a node without CPUs and the last has no node at all; neither may leave
    // an empty domain beside the one for 4 and 5.
    HandTopology topology({{{}}, {{4, 5}}, {}});
    Lists lists(topology);
    std::unique_ptr<TransitionDomainList> domains(
        PStateEnumerator::enumerateForFamily(CPUFeatures::Vesk, topology, lists.tables, lists.blanks));
    ASSERT_TRUE(domains);
    ASSERT_EQ(1u, domains->size());
    EXPECT_EQ((std::vector<int>{4, 5}), apicIdsOf((*domains)[0]));
}

TEST(PStateEnumeratorVesk, NoPackagesGiveNull)
{
    HandTopology topology(std::vector<std::vector<std::vector<int>>>{});
    Lists lists(topology);
    // With nothing to enumerate the result is null and not an empty list, so callers must check
    // the pointer first.
    EXPECT_EQ(nullptr, PStateEnumerator::enumerateForFamily(CPUFeatures::Vesk, topology, lists.tables,
                                                            lists.blanks));
}

TEST(PStateEnumeratorVesk, CpuWithoutTableOrBlank)
{
    HandTopology topology({{{0, 1}}, {{24, 26}}});
    // The message gives the APIC ID in hexadecimal: 26 is 1ah, and 24 below is 18h. A missing
    // blank P-state is reported with the same words as a missing table.
    EXPECT_EQ("Could not find PState Table for CPU (APICID) 1ah", errorOf(topology, Lists(topology, 26)));
    EXPECT_EQ("Could not find PState Table for CPU (APICID) 18h",
              errorOf(topology, Lists(topology, -1, 24)));
}

TEST(PStateEnumeratorVesk, CpuMatchedByApicIdNotByRecord)
{
    HandTopology topology({{{0, 1}}});
    HandTopology twin({{{0, 1}}});
    // The lists point to the CPU records of the twin, which are other objects with equal APIC IDs.
    // Comparing addresses would find no table and throw.
    Lists lists(twin);
    std::unique_ptr<TransitionDomainList> domains(
        PStateEnumerator::enumerateForFamily(CPUFeatures::Vesk, topology, lists.tables, lists.blanks));
    ASSERT_TRUE(domains);
    EXPECT_EQ((std::vector<int>{0, 1}), apicIdsOf((*domains)[0]));
}

TEST(PStateEnumeratorVesk, UnregisteredFamilyGivesNull)
{
    HandTopology topology({{{0, 1}}});
    Lists lists(topology);
    // The lists are complete, so the null comes from the family alone; it is not reported as an
    // exception.
    EXPECT_EQ(nullptr, PStateEnumerator::enumerateForFamily(CPUFeatures::Family6, topology, lists.tables,
                                                            lists.blanks));
}

TEST(CorePStateLookups, EmptyTableNeverMatches)
{
    HandTopology topology({{{0, 1}}});
    Lists lists(topology);
    CorePStateTable* first = lists.tables[0];
    for (CorePState* pstate : first->pstates)
        delete pstate;
    // The pointers were just deleted, so they must leave the table before any lookup can follow
    // them.
    first->pstates.clear();
    // An empty table for CPU 0 ahead of another one: the lookup passes over it.
    lists.tables.push_back(tableOfBlanks(lists.accessor, topology.cpus()[0]));
    // The list now holds an empty table, the one of CPU 1 and a full one of CPU 0. An empty table
    // has no P-state to tell its CPU, so the match is the third entry.
    EXPECT_EQ(lists.tables[2], lists.tables.tableForCPU(topology.cpus()[0]));
    EXPECT_EQ(lists.tables[1], lists.tables.tableForCPU(topology.cpus()[1]));
    CPU stranger;
    stranger.apicId = 7;
    // An APIC ID that is in neither list gives null from both lookups, without an exception.
    EXPECT_EQ(nullptr, lists.tables.tableForCPU(&stranger));
    EXPECT_EQ(nullptr, lists.blanks.pstateForCPU(&stranger));
}

} // namespace
