/*
 * Checks the plain topology records: what a default-constructed one holds, which affinity mask a
 * processor index yields, and how the static comparison functions order pointers to records.
 */
#include "lowlevel/CPU.h"
#include "lowlevel/ComputeUnit.h"
#include "lowlevel/Node.h"
#include "lowlevel/Package.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(TopologyRecords, DefaultCpuIsEmpty)
{
    CPU cpu;
    EXPECT_EQ(cpu.processorIndex, 0);
    EXPECT_EQ(cpu.apicId, 0);
    EXPECT_EQ(cpu.coreId, 0);
    EXPECT_EQ(cpu.computeUnit, nullptr);
    EXPECT_EQ(cpu.node, nullptr);
    Node node;
    EXPECT_EQ(node.package, nullptr);
    EXPECT_TRUE(node.cpus.empty());
    ComputeUnit unit;
    EXPECT_EQ(unit.node, nullptr);
}

TEST(TopologyRecords, AffinityMaskNeverAliasesBeyond64)
{
    // An index outside 0 to 63 has no bit in the 64-bit mask and must give 0. A bare shift by 64
    // or by -1 would be undefined and might land on the bit of another processor.
    const std::pair<int, uint64_t> cases[] = {{0, 1}, {5, 0x20}, {63, 1ull << 63}, {64, 0}, {65, 0}, {-1, 0}};
    for (const auto& c : cases) {
        CPU cpu;
        cpu.processorIndex = c.first;
        EXPECT_EQ(cpu.affinityMask(), c.second) << c.first;
    }
}

TEST(TopologyRecords, Orderings)
{
    CPU a, b, c;
    a.apicId = 4;
    b.apicId = -1; // signed comparison
    c.apicId = 2;
    std::vector<CPU*> cpus{&a, &b, &c};
    std::sort(cpus.begin(), cpus.end(), CPU::lessByApicId);
    EXPECT_EQ(cpus, (std::vector<CPU*>{&b, &c, &a}));

    // The id and the internal number run in opposite directions here, so a comparison that read
    // the wrong field would fail.
    Node n0, n1;
    n0.id = 1;
    n0.internalNodeNumber = 0;
    n1.id = 0;
    n1.internalNodeNumber = 1;
    EXPECT_TRUE(Node::lessById(&n1, &n0));
    EXPECT_TRUE(Node::lessByInternalNodeNumber(&n0, &n1));
    Package p0, p1;
    p0.id = 3;
    p1.id = 1;
    EXPECT_TRUE(Package::lessById(&p1, &p0));
}

} // namespace
